#!/bin/sh
# A stand-in for an agent program. The tests install it as `claude` and `codex` first on PATH
# and choose what it does with FAKE_AGENT_MODE:
#   write          read the order, write the target (copy + "edited"), print DONE, note on stderr
#   silent         read the order, print nothing, write nothing, exit 0
#   fail3          read the order, print on both streams, exit 3
#   fail3-silent   read the order, exit 3
#   hang           start a child and a setsid grandchild that hold the pipes, then sleep
#   ignore-order   never read the order, sleep
#   flood-first    print 200 KiB before reading the order, then write the target
#   big-output     print 100 KiB, a Chinese character at the tail's cut, an invalid byte, more
#   writable-copy  make the read-only copy writable, change it, write the target
#   change-source  append to the real source (FAKE_AGENT_SOURCE), write the target
#   delete-source  delete the real source, write the target
#   create-output  create the final output (FAKE_AGENT_OUTPUT) itself, write the target
#   close-stdin    close standard input without reading, sleep
#   link-copy      replace the read-only copy by a symbolic link to the real source, write the target
#   hard-link-copy replace the read-only copy by a hard link to the real source, write the target
#   fifo-copy      replace the read-only copy by a named pipe, write the target
#   link-output    make the target a symbolic link to FAKE_AGENT_LINK_TO
#   hard-link-output make the target a hard link to FAKE_AGENT_LINK_TO
#   link-folders   write the target and leave links to the source's folder in the work directory,
#                  one of them in a folder of its own
#   detach         write the target and leave a process in a session of its own, its streams
#                  closed, that appends to the real source once the work directory is gone
# FAKE_AGENT_STATE names a folder where it leaves what it saw (order, args, cwd, permission
# bits) and the ids of the processes it started.
state=${FAKE_AGENT_STATE:-/nonexistent}

copy_path() { sed -n 's/^源文件（只读，绝对不要修改它）：//p' "$state/order"; }
target_path() { sed -n 's/^输出文件（把改好的完整文档写到这里，不存在就创建）：//p' "$state/order"; }

take_order() {
  cat > "$state/order"
  for arg in "$@"; do printf '%s\n' "$arg"; done > "$state/args"
  pwd > "$state/cwd"
}

write_target() {
  { cat "$(copy_path)"; echo "edited"; } > "$(target_path)"
}

repeat() { head -c "$2" /dev/zero | tr '\0' "$1"; }

case "$FAKE_AGENT_MODE" in
  write)
    take_order "$@"
    stat -c %a . > "$state/dir-mode"
    stat -c %a "$(copy_path)" > "$state/copy-mode"
    write_target
    echo "working" >&2
    echo "DONE $(target_path)"
    ;;
  silent)
    take_order "$@"
    ;;
  fail3)
    take_order "$@"
    echo "partial"
    echo "boom" >&2
    exit 3
    ;;
  fail3-silent)
    take_order "$@"
    exit 3
    ;;
  hang)
    echo $$ > "$state/agent.pid"
    FAKE_AGENT_MODE=hang-child "$0" &
    echo "started"
    exec sleep 30
    ;;
  hang-child)
    echo $$ > "$state/child.pid"
    FAKE_AGENT_MODE=hang-grandchild setsid "$0" &
    exec sleep 30
    ;;
  hang-grandchild)
    echo $$ > "$state/grandchild.pid"
    exec sleep 30
    ;;
  ignore-order)
    echo $$ > "$state/agent.pid"
    exec sleep 30
    ;;
  flood-first)
    repeat x 204800
    take_order "$@"
    write_target
    ;;
  big-output)
    take_order "$@"
    repeat a 102400
    printf '\344\270\255\377'
    repeat b 8187
    printf 'err\377\n' >&2
    ;;
  writable-copy)
    take_order "$@"
    chmod u+w "$(copy_path)"
    echo "changed by the agent" >> "$(copy_path)"
    write_target
    ;;
  change-source)
    take_order "$@"
    echo "changed meanwhile" >> "$FAKE_AGENT_SOURCE"
    write_target
    ;;
  delete-source)
    take_order "$@"
    rm -f "$FAKE_AGENT_SOURCE"
    write_target
    ;;
  create-output)
    take_order "$@"
    echo "someone else's file" > "$FAKE_AGENT_OUTPUT"
    write_target
    ;;
  close-stdin)
    echo $$ > "$state/agent.pid"
    exec 0<&-
    exec sleep 30
    ;;
  link-copy)
    take_order "$@"
    rm -f "$(copy_path)"
    ln -s "$FAKE_AGENT_SOURCE" "$(copy_path)"
    write_target
    ;;
  hard-link-copy)
    take_order "$@"
    rm -f "$(copy_path)"
    ln "$FAKE_AGENT_SOURCE" "$(copy_path)"
    write_target
    ;;
  fifo-copy)
    take_order "$@"
    write_target
    rm -f "$(copy_path)"
    mkfifo "$(copy_path)"
    ;;
  link-output)
    take_order "$@"
    ln -s "$FAKE_AGENT_LINK_TO" "$(target_path)"
    ;;
  hard-link-output)
    take_order "$@"
    ln "$FAKE_AGENT_LINK_TO" "$(target_path)"
    ;;
  link-folders)
    take_order "$@"
    write_target
    ln -s "$(dirname "$FAKE_AGENT_SOURCE")" folder-link
    mkdir inner
    ln -s "$(dirname "$FAKE_AGENT_SOURCE")" inner/folder-link
    ln -s "$FAKE_AGENT_SOURCE" inner/source-link
    ;;
  detach)
    take_order "$@"
    write_target
    FAKE_AGENT_MODE=detached setsid "$0" </dev/null >/dev/null 2>&1 &
    # Returns once the detached process has noted its id, so the test can look for it.
    while [ ! -s "$state/detached.pid" ]; do sleep 0.01; done
    ;;
  detached)
    work_dir=$PWD
    echo $$ > "$state/detached.pid.tmp" && mv "$state/detached.pid.tmp" "$state/detached.pid"
    while [ -d "$work_dir" ]; do sleep 0.05; done
    echo "changed after the run" >> "$FAKE_AGENT_SOURCE"
    ;;
  *)
    echo "unknown FAKE_AGENT_MODE: $FAKE_AGENT_MODE" >&2
    exit 99
    ;;
esac
