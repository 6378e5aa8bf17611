// The private temporary work directory of one agent run: a read-only copy of the source and
// the path where the agent is told to write.
#pragma once

#include <string>

#include "lib/result.h"
#include "platform/dir_fd.h"
#include "platform/files.h"

namespace tovalen {

struct AgentWorkspace {
  std::string dir;     // "tovalen-agent-{pid}-{nanos}" in the temporary folder, mode 0700
  std::string copy;    // dir + "SOURCE-" + the source's file name ("source.bin" if unusable)
  std::string target;  // dir + "OUTPUT-" + the output's file name ("output.bin" if unusable)
  // The agent can replace anything at these names, and the folder's own name too. So after
  // the creation every look at them goes through `folder`, held open since then, and never
  // follows a link (platform/work_folder.h).
  platform::DirFd folder;
  std::string copy_name;    // `copy` and `target` inside `folder`
  std::string target_name;
  platform::FileIdentity copy_identity{};  // the copy as it was made
};

// Creates `dir` as one new folder readable only by this user (so a copy of a private document
// is not exposed in the shared temporary folder), copies the source into it and makes the copy
// read-only. Any failure removes what was made and is answered as io_error.
Result<AgentWorkspace> create_workspace(const std::string& source, const std::string& output);

// Gives the copy its write permission back (only while it is still the file that was made) and
// removes `dir` with everything in it; failures ignored.
void clean_up_workspace(AgentWorkspace& workspace);

// Cleans the workspace up when it goes out of scope: every way out of a run.
class WorkspaceCleanup {
 public:
  explicit WorkspaceCleanup(AgentWorkspace& workspace) : workspace_(workspace) {}
  ~WorkspaceCleanup() { clean_up_workspace(workspace_); }
  WorkspaceCleanup(const WorkspaceCleanup&) = delete;
  WorkspaceCleanup& operator=(const WorkspaceCleanup&) = delete;

 private:
  AgentWorkspace& workspace_;
};

}  // namespace tovalen
