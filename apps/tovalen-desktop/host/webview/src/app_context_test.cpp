/*
 * Checks that build_app_context fills every field with its fixed value and keeps the table it was
 * given.
 */
#include "app_context.h"

#include <gtest/gtest.h>

#include "content_policy.h"
#include "testing/asset_fixture.h"

namespace tovalen::webview {
namespace {

TEST(AppContext, TheWindowMainAndTheGrantsAreFixed) {
  // One asset is enough to give the context a table to point at.
  testing::AssetFixture assets({{"/index.html", "<!DOCTYPE html>"}});
  const AssetTable table = assets.table();
  const auto context = build_app_context(table);
  EXPECT_EQ(context->product_name, "Tovalen");
  EXPECT_EQ(context->version, "1.2.1");
  EXPECT_EQ(context->window.label, "main");
  EXPECT_EQ(context->window.title, "Tovalen 1.2 —— 万能文档预览标记层");
  EXPECT_EQ(context->window.width, 1440);
  EXPECT_EQ(context->window.height, 900);
  EXPECT_EQ(context->window.min_width, 900);
  EXPECT_EQ(context->window.min_height, 600);
  EXPECT_EQ(context->window.page, "index.html");
  EXPECT_EQ(context->content_security_policy, kContentSecurityPolicy);
  EXPECT_EQ(context->open_path_scope, std::vector<std::string>{"**"});
  EXPECT_EQ(context->local_file_scope, std::vector<std::string>{"**"});
  EXPECT_EQ(context->allow_list.windows, std::vector<std::string>{"main"});
  // Compares addresses: the context must refer to this table itself.
  EXPECT_EQ(context->assets, &table);
}

}  // namespace
}  // namespace tovalen::webview
