/*
 * Checks the exact text of build_work_order by splitting it into lines. Each test compares the
 * lines with a list built from the fixed header for the two paths order() always passes, the
 * expected body lines and the fixed constraint lines.
 */
#include "agent/work_order.h"

#include <gtest/gtest.h>

namespace tovalen {
namespace {

const std::vector<std::string> kHead = {
    "你在给 Tovalen 当文档修改后端。请严格按下面的工单执行。",
    "",
    "源文件（只读，绝对不要修改它）：/w/SOURCE-a.txt",
    "输出文件（把改好的完整文档写到这里，不存在就创建）：/w/OUTPUT-b.txt",
    "",
};
const std::vector<std::string> kConstraints = {
    "硬约束：",
    "1. 源文件保持字节不变。任何情况下都不要覆盖、移动或删除它。",
    "2. 结果写进上面那个输出路径，格式与源文件一致。",
    "3. 只改标注点到的地方，其余内容原样保留。",
    "4. 做完在最后一行输出 DONE 加输出文件路径。",
};

// The lines of a text whose every line ends with "\n" (checked).
std::vector<std::string> lines_of(const std::string& text) {
  // A work order is never empty, ends in "\n" and holds no "\r".
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find('\r'), std::string::npos);
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find('\n', pos);
    lines.push_back(text.substr(pos, end - pos));
    // The last "\n" moves pos to text.size(), which ends the loop, so no empty line is added after
    // it.
    pos = end + 1;
  }
  return lines;
}

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

std::string order(const std::optional<std::string>& instruction, const std::vector<Annotation>& annotations) {
  return build_work_order("/w/SOURCE-a.txt", "/w/OUTPUT-b.txt", instruction, annotations);
}

// 5 header lines, 1 line for no annotations and 5 constraint lines make 11.
TEST(WorkOrder, WithoutInstructionOrAnnotationsElevenLines) {
  const auto lines = lines_of(order(std::nullopt, {}));
  EXPECT_EQ(lines, concat({kHead, {"本次没有逐条标注，按上面的整体要求处理全文。"}, kConstraints}));
  EXPECT_EQ(lines.size(), 11u);
}

TEST(WorkOrder, BlankInstructionCountsAsAbsentAndOthersAreTrimmed) {
  EXPECT_EQ(order(" \u3000\n\t", {}), order(std::nullopt, {}));
  EXPECT_EQ(lines_of(order("\u3000 改得正式一点 \n", {})),
            concat({kHead, {"整体要求：改得正式一点", "", "本次没有逐条标注，按上面的整体要求处理全文。"}, kConstraints}));
}

TEST(WorkOrder, AnnotationBlocksInRequestOrder) {
  // Each entry is note, unit id, unit text. In the second entry the note trims to empty, the id
  // keeps its spaces (two spaces after the label), and the text's inner "\n" splits it into two
  // lines. In the third, a blank unit text still writes its line.
  const std::vector<Annotation> annotations = {
      {"  只有要求  ", std::nullopt, std::nullopt},
      {"\u3000", " paragraph:2 ", std::string(" 原来的\n两行 ")},
      {"第三条", "sheet:1", std::string("  ")},
  };
  EXPECT_EQ(lines_of(order("整体", annotations)),
            concat({kHead,
                    {"整体要求：整体", "", "人在文档上留了 3 条标注，逐条处理：", "",
                     "【标注 1】", "  要求：只有要求", "",
                     "【标注 2】 位置  paragraph:2 ", "  原文：原来的", "两行", "  要求：", "",
                     "【标注 3】 位置 sheet:1", "  原文：", "  要求：第三条", ""},
                    kConstraints}));
}

}  // namespace
}  // namespace tovalen
