// Memory settings for a short-lived process that may read one large document.
#pragma once

namespace tovalen::platform {

// Lets the allocator keep what it frees for the next allocation instead of handing it back to
// the system and faulting it in again, takes every block from one heap reserved at start, and
// asks for large pages on all of it. A large inspection allocates and frees hundreds of
// megabytes in one run; on a virtual machine each first touch of a small page is expensive
// (tens of microseconds here), and with these settings such a run touches a few hundred pages
// whatever its size, instead of one more for every 4 KiB past a fixed stretch. Call once, first
// thing; does nothing in a build where a sanitizer supplies the allocator.
void tune_heap_for_one_run();

}  // namespace tovalen::platform
