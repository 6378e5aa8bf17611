#include "platform/process_tree.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/limited_child.h"
#include "platform/process.h"

namespace tovalen::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string read_text(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// No process has the id, or only a zombie: it has ended.
bool ended(const std::string& pid) {
  const std::string stat = read_text(fs::path("/proc") / pid / "stat");
  const std::size_t paren = stat.rfind(')');
  return stat.empty() || (paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'Z');
}

// A folder for the pid files the scripts leave; every process the tests start is a shell script.
class ProcessTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(become_subreaper());
    std::string pattern = (fs::temp_directory_path() / "tovalen-tree-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  pid_t start(const std::string& script) {
    auto started = start_process("/bin/sh", {"-c", script}, dir_.string());
    if (auto* err = std::get_if<IoError>(&started)) {
      ADD_FAILURE() << err->message();
      return -1;
    }
    return std::get<ChildProcess>(started).pid;
  }

  // The id a script wrote into `name` (written under another name and renamed: never half).
  std::string pid_in(const std::string& name) {
    for (int i = 0; i < 500; ++i) {
      std::string text = read_text(dir_ / name);
      if (!text.empty()) return text.substr(0, text.find('\n'));
      std::this_thread::sleep_for(10ms);
    }
    ADD_FAILURE() << name << " was never written";
    return "0";
  }

  static void wait_ended(pid_t pid) {
    for (;;) {
      auto status = try_wait(pid);
      if (std::holds_alternative<IoError>(status) || std::get<ProcessStatus>(status).ended) return;
      std::this_thread::sleep_for(10ms);
    }
  }

  static bool alive(const std::string& pid) { return !ended(pid); }

  // A line of shell that starts `command` in a session of its own, streams closed, and notes
  // its id in `name`.
  static std::string detached(const std::string& command, const std::string& name) {
    return "setsid " + command + " </dev/null >/dev/null 2>&1 & echo $! > " + name + ".tmp && mv " + name +
           ".tmp " + name + "; ";
  }

  fs::path dir_;
};

TEST_F(ProcessTreeTest, StopsAProcessThatDetachedAndWhoseParentEnded) {
  const pid_t root = start(detached("sleep 30", "orphan"));
  ProcessTree tree(root);
  const std::string orphan = pid_in("orphan");
  wait_ended(root);
  ASSERT_TRUE(alive(orphan)) << "nothing to find";

  tree.stop();

  EXPECT_TRUE(ended(orphan)) << "stopped and reaped at once";
  EXPECT_FALSE(fs::exists(fs::path("/proc") / orphan)) << "reaped, not left a zombie";
}

// Two trees side by side, and a child that was there before either: stopping one tree touches
// nothing of the other, even its orphan that is re-parented to us just the same.
TEST_F(ProcessTreeTest, LeavesOtherTreesAndEarlierChildrenAlone) {
  const pid_t earlier = start("exec sleep 30");
  std::this_thread::sleep_for(50ms);  // start times are counted in ticks of 10 ms
  const pid_t a_root = start(detached("sleep 30", "a-orphan"));
  ProcessTree a(a_root);
  // b's root stays until b has seen its orphan.
  const pid_t b_root = start(detached("sleep 30", "b-orphan") + "while [ ! -e seen ]; do sleep 0.01; done");
  ProcessTree b(b_root);
  const std::string a_orphan = pid_in("a-orphan");
  const std::string b_orphan = pid_in("b-orphan");
  b.observe();
  std::ofstream(dir_ / "seen").close();
  wait_ended(a_root);
  wait_ended(b_root);
  ASSERT_TRUE(alive(a_orphan));
  ASSERT_TRUE(alive(b_orphan));

  a.stop();

  EXPECT_TRUE(ended(a_orphan));
  EXPECT_TRUE(alive(b_orphan)) << "another tree's process";
  EXPECT_TRUE(alive(std::to_string(earlier))) << "a child from before the tree";

  b.stop();
  EXPECT_TRUE(ended(b_orphan));
  ProcessTree(earlier).stop();
  EXPECT_TRUE(ended(std::to_string(earlier)));
}

TEST_F(ProcessTreeTest, StopsARunningTreeWithEveryGeneration) {
  const pid_t root = start("sh -c '" + detached("sleep 30", "grandchild") + "exec sleep 30' & exec sleep 30");
  ProcessTree tree(root);
  const std::string grandchild = pid_in("grandchild");

  tree.stop();

  EXPECT_TRUE(ended(std::to_string(root)));
  EXPECT_TRUE(ended(grandchild));
  EXPECT_EQ(::kill(root, 0), -1) << "the root is reaped";
}

// A limited child (a PDF being parsed beside an agent run) belongs to the call that waits for
// it: an agent's tree stopped meanwhile leaves it to finish and answer.
TEST_F(ProcessTreeTest, LeavesALimitedChildStartedAfterTheRootToItsCaller) {
  const pid_t root = start("exec sleep 30");
  ProcessTree tree(root);
  std::this_thread::sleep_for(50ms);  // start times are counted in ticks of 10 ms
  ChildLimits limits;
  limits.wall = 30s;
  const fs::path started = dir_ / "started";
  ChildOutcome outcome;
  std::thread call([&] {
    const std::string script = "touch '" + started.string() + "'; sleep 1; printf answer >&3";
    outcome = run_limited_child(ChildProgram{"/bin/sh", {"-c", script}}, limits, "");
  });
  for (int i = 0; i < 500 && !fs::exists(started); ++i) std::this_thread::sleep_for(10ms);

  tree.stop();
  call.join();

  EXPECT_EQ(outcome.end, ChildEnd::Exited);
  EXPECT_EQ(outcome.output, "answer");
  EXPECT_EQ(::kill(root, 0), -1) << "the root is stopped and reaped";
}

}  // namespace
}  // namespace tovalen::platform
