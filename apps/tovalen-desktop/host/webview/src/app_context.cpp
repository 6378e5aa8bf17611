/*
 * Builds the fixed context the desktop starts from: identity, window title, policy, grant and
 * scopes.
 */
#include "app_context.h"

#include "content_policy.h"

namespace tovalen::webview {

std::unique_ptr<AppContext> build_app_context(const AssetTable& assets) {
  auto context = std::make_unique<AppContext>();
  context->product_name = "Tovalen";
  context->version = "1.2.1";
  context->window.title = "Tovalen 1.2 —— 万能文档预览标记层";
  context->content_security_policy = kContentSecurityPolicy;
  context->allow_list = granted_framework_services();
  // Both scopes hold only "**", so path_in_scope admits every path for opening and for the
  // local-file origin.
  context->open_path_scope = {"**"};
  context->local_file_scope = {"**"};
  // Only a pointer is stored, so the table must outlive the context.
  context->assets = &assets;
  return context;
}

}  // namespace tovalen::webview
