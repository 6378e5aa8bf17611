/*
 * Checks the agent.catalog action through dispatch, and the exact id lookup: rows come in table
 * order with a fixed key order, installed follows the PATH lookup in the fixture's bin directory,
 * and an unset PATH leaves every agent not installed.
 */
#include "agent/agent_catalog.h"

#include <gtest/gtest.h>

#include "action/dispatch.h"
#include "agent/agent_test_fixture.h"

namespace tovalen {
namespace {

namespace fs = std::filesystem;

class AgentCatalog : public testing::FakeAgentFixture {};

// Keys in the order the object iterates them, so the test can pin the key order the catalog emits.
std::vector<std::string> keys_in_order(const json& object) {
  std::vector<std::string> keys;
  for (const auto& item : object.items()) keys.push_back(item.key());
  return keys;
}

TEST_F(AgentCatalog, WithoutPathNothingIsInstalled) {
  env_.unset("PATH");
  // The action does not read its argument, so an unrelated array must still give ok.
  const json env = dispatch("agent.catalog", json::array({"ignored"}));
  ASSERT_EQ(env["ok"], true);
  ASSERT_EQ(env["agents"].size(), 2u);
  for (const json& row : env["agents"]) {
    EXPECT_EQ(row["installed"], false);
    EXPECT_TRUE(row["resolvedPath"].is_null());
  }
}

TEST_F(AgentCatalog, RowsInTableOrderWithTheirLookup) {
  testing::write_file(bin() / "claude", "#!/bin/sh\n", fs::perms(0755));
  testing::write_file(bin() / "codex", "#!/bin/sh\n", fs::perms(0644));  // present, not executable
  const json env = dispatch("agent.catalog", json::object());
  ASSERT_EQ(env["ok"], true);
  const json& agents = env["agents"];
  ASSERT_EQ(agents.size(), 2u);

  const json& claude = agents[0];
  EXPECT_EQ(keys_in_order(claude), (std::vector<std::string>{"args", "id", "installed", "label", "permissionNote",
                                                             "program", "resolvedPath"}));
  EXPECT_EQ(claude["id"], "claude");
  EXPECT_EQ(claude["label"], "Claude Code");
  EXPECT_EQ(claude["program"], "claude");
  EXPECT_EQ(claude["args"], json({"-p", "--permission-mode", "acceptEdits"}));
  EXPECT_EQ(claude["permissionNote"], "acceptEdits：允许在工作目录内改文件，不允许跑任意命令。");
  EXPECT_EQ(claude["installed"], true);
  // resolvedPath is the full path of the file found in bin().
  EXPECT_EQ(claude["resolvedPath"], (bin() / "claude").string());

  const json& codex = agents[1];
  EXPECT_EQ(codex["id"], "codex");
  EXPECT_EQ(codex["label"], "Codex CLI");
  EXPECT_EQ(codex["args"], json({"exec", "--sandbox", "workspace-write", "--skip-git-repo-check", "-"}));
  EXPECT_EQ(codex["permissionNote"],
            "workspace-write：允许在工作目录内改文件，网络与目录外写入受限；并跳过 codex 的 git "
            "仓库检查（文档目录通常不是 git 仓）。");
  // A file without execute permission does not count as installed, so its row matches the no-PATH
  // case.
  EXPECT_EQ(codex["installed"], false);
  EXPECT_TRUE(codex["resolvedPath"].is_null());
}

TEST(AgentSpecs, LookupIsExact) {
  EXPECT_NE(find_agent_spec("claude"), nullptr);
  // A change of case or a trailing space makes the id differ, so neither finds a row.
  EXPECT_EQ(find_agent_spec("Claude"), nullptr);
  EXPECT_EQ(find_agent_spec("codex "), nullptr);
}

}  // namespace
}  // namespace tovalen
