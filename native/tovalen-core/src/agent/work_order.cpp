/*
 * Builds the one text an agent gets, line by line. It writes a fixed header with the copy and
 * target, then the overall request when it is not blank, then either one numbered block per
 * annotation or a line saying there are none, and last the fixed constraints. Every piece goes
 * through line(), so each line ends in exactly one "\n".
 */
#include "agent/work_order.h"

#include "lib/utf8.h"

namespace tovalen {
namespace {

// An empty text gives a blank line.
void line(std::string& out, std::string_view text) {
  out.append(text);
  out.push_back('\n');
}

}  // namespace

std::string build_work_order(std::string_view copy, std::string_view target,
                             const std::optional<std::string>& instruction,
                             const std::vector<Annotation>& annotations) {
  std::string out;
  line(out, "你在给 Tovalen 当文档修改后端。请严格按下面的工单执行。");
  line(out, "");
  line(out, "源文件（只读，绝对不要修改它）：" + std::string(copy));
  line(out, "输出文件（把改好的完整文档写到这里，不存在就创建）：" + std::string(target));
  line(out, "");
  if (instruction) {
    // An instruction that trims to nothing writes no lines, the same as no instruction.
    const std::string_view trimmed = utf8::trim(*instruction);
    if (!trimmed.empty()) {
      line(out, "整体要求：" + std::string(trimmed));
      line(out, "");
    }
  }
  if (annotations.empty()) {
    line(out, "本次没有逐条标注，按上面的整体要求处理全文。");
  } else {
    line(out, "人在文档上留了 " + std::to_string(annotations.size()) + " 条标注，逐条处理：");
    line(out, "");
    for (std::size_t i = 0; i < annotations.size(); ++i) {
      const Annotation& a = annotations[i];
      // Annotation numbers are 1-based and follow the vector order.
      std::string heading = "【标注 " + std::to_string(i + 1) + "】";
      // The unit id is appended untouched, so its spaces stay.
      if (a.unitId) heading += " 位置 " + *a.unitId;
      line(out, heading);
      // Only the ends are trimmed, so a unit text with inner newlines runs over several lines, and
      // only the first carries the prefix.
      if (a.unitText) line(out, "  原文：" + std::string(utf8::trim(*a.unitText)));
      // The note line is written even when the note trims to nothing.
      line(out, "  要求：" + std::string(utf8::trim(a.note)));
      line(out, "");
    }
  }
  line(out, "硬约束：");
  line(out, "1. 源文件保持字节不变。任何情况下都不要覆盖、移动或删除它。");
  line(out, "2. 结果写进上面那个输出路径，格式与源文件一致。");
  line(out, "3. 只改标注点到的地方，其余内容原样保留。");
  line(out, "4. 做完在最后一行输出 DONE 加输出文件路径。");
  return out;
}

}  // namespace tovalen
