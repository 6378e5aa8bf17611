// The twelve business actions, in their fixed, visible order.
#pragma once

#include <array>
#include <string_view>

namespace tovalen {

namespace action::id {
// These are the exact texts callers send. dispatch compares them whole, so a change of case, a
// trailing space or an extra part makes an id unknown.
inline constexpr std::string_view kDocumentInspect = "document.inspect";
inline constexpr std::string_view kDocumentDiff = "document.diff";
inline constexpr std::string_view kDocumentApplyTrackChanges = "document.apply-track-changes";
inline constexpr std::string_view kDocumentVerify = "document.verify";
inline constexpr std::string_view kDocumentFormats = "document.formats";
inline constexpr std::string_view kArchiveList = "archive.list";
inline constexpr std::string_view kArchiveExtract = "archive.extract";
inline constexpr std::string_view kAgentCatalog = "agent.catalog";
inline constexpr std::string_view kAgentDispatch = "agent.dispatch";
inline constexpr std::string_view kReviewCheck = "review.check";
inline constexpr std::string_view kReviewApply = "review.apply";
inline constexpr std::string_view kReviewExport = "review.export";
}  // namespace action::id

// One row per action: the id it is called by and a one-line description. Both fields view string
// literals.
struct ActionRow {
  std::string_view id;
  std::string_view description;
};

// dispatch lists known ids in this order on an unknown_action error, so index 2 is
// document.apply-track-changes. The array size of 12 must match the number of ids above.
inline constexpr std::array<ActionRow, 12> ACTIONS{{
    {action::id::kDocumentInspect, "解析本地文件成与原件哈希绑定的 ShadowDoc 语义投影（只读）"},
    {action::id::kDocumentDiff, "对比两个同格式文件（只读）"},
    {action::id::kDocumentApplyTrackChanges, "把 patch 写成带 Track Changes 的新文件（只有这个动作写文件）"},
    {action::id::kDocumentVerify, "检查文件能否被解析（只读）"},
    {action::id::kDocumentFormats, "输出格式注册表全文（只读）"},
    {action::id::kArchiveList, "列出压缩包条目（只读）"},
    {action::id::kArchiveExtract, "解包到目标目录（只写目标目录）"},
    {action::id::kAgentCatalog, "可用 AI agent 清单及安装状态（只读）"},
    {action::id::kAgentDispatch, "把标注派给 AI agent，agent 写新文件（不动源文件）"},
    {action::id::kReviewCheck, "调用用户配置的云端 AI 进行结构化审校（只读，必须明确同意上传）"},
    {action::id::kReviewApply, "将已验证且已确认的问题应用到新 Office 副本（不动原件）"},
    {action::id::kReviewExport, "导出审校报告与修改记录（只写新报告）"},
}};

}  // namespace tovalen
