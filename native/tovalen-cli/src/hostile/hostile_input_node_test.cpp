// Input paths that name no regular file, through the executable: a FIFO, a folder, a device and
// a socket named like documents and archives, before every action that reads an input. Opening
// a FIFO for reading waits for a writer, reading a device never ends and a socket cannot be
// opened at all, so each must be refused before the first byte is read: input / not_a_file,
// exit code 1. Every run is checked by run_hostile_case (hostile_case.h).
#include <gtest/gtest.h>

#include <filesystem>

#include "hostile/hostile_case.h"
#include "hostile/zip_bytes.h"

namespace tovalen::testing {
namespace {

const InputFile kFifoText = input_node("f.txt", InputNode::Fifo);
const InputFile kFifoDocx = input_node("f.docx", InputNode::Fifo);
const InputFile kFifoZip = input_node("f.zip", InputNode::Fifo);
const InputFile kSocketText = input_node("s.txt", InputNode::Socket);
const InputFile kSocketDocx = input_node("s.docx", InputNode::Socket);
const InputFile kSocketZip = input_node("s.zip", InputNode::Socket);
const InputFile kSocketPdf = input_node("s.pdf", InputNode::Socket);

// review.check of the case folder's s.docx with settings that pass every check before the
// document is read; nothing listens at the address, and nothing is sent. The key is one that
// no temporary folder's name can hold: the answer masks the key wherever it stands in it.
const std::string kReviewCheckOfSocket =
    R"({"path": "../s.docx", "requirement": "spelling", "consentToCloud": true,)"
    R"( "service": {"provider": "p", "model": "m", "endpoint": "http://127.0.0.1:9/v1", "apiKey": "sk-not-in-any-path"}})";

std::string patch_file() { return R"({"version": 1, "changes": [{"op": "replace_text", "old": "a", "new": "b"}]})"; }

// The message and the details name the input's resolved path.
CaseCheck names(std::string name) {
  return [name](const json& env, const std::string& folder) {
    EXPECT_EQ(env["error"]["details"]["path"], folder + "/" + name) << env.dump();
    EXPECT_NE(env["error"]["message"].get<std::string>().find(folder + "/" + name), std::string::npos);
  };
}

// ...and the message says what a socket is, as it says a folder, a pipe or a device.
CaseCheck names_a_socket(std::string name) {
  return [name](const json& env, const std::string& folder) {
    names(name)(env, folder);
    EXPECT_NE(env["error"]["message"].get<std::string>().find("套接字"), std::string::npos) << env.dump();
  };
}

const Outcome kNotAFile = error(1, "not_a_file");

class HostileInputNode : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileInputNode, IsRefusedBeforeItIsRead) { run_hostile_case(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Documents, HostileInputNode,
    ::testing::Values(
        hostile_case("FifoNamedTxt_Inspect", {kFifoText}, {"inspect", "@f.txt"}, {kNotAFile}, {}, names("f.txt")),
        hostile_case("FifoNamedDocx_Verify", {kFifoDocx}, {"verify", "@f.docx"}, {kNotAFile}, {}, names("f.docx")),
        hostile_case("FifoAfterAText_Diff", {literal_file("a.txt", "a\n"), kFifoText}, {"diff", "@a.txt", "@f.txt"},
                     {kNotAFile}, {}, names("f.txt")),
        // A folder was read until the read failed: io_error, an internal error of exit code 3.
        hostile_case("FolderNamedTxt_Inspect", {input_node("dir.txt", InputNode::Folder)}, {"inspect", "@dir.txt"},
                     {kNotAFile}, {}, names("dir.txt")),
        hostile_case("FolderNamedDocx_Verify", {input_node("dir.docx", InputNode::Folder)}, {"verify", "@dir.docx"},
                     {kNotAFile}, {}, names("dir.docx")),
        // Endless zeros: a reader that reads to the end grows until the memory runs out.
        hostile_case("ZeroDeviceNamedTxt_Inspect", {input_node("zero.txt", InputNode::ZeroDevice)},
                     {"inspect", "@zero.txt"}, {kNotAFile}, {}, names("zero.txt")),
        // Opening a socket fails (ENXIO): that was io_error, an internal error of exit code 3.
        hostile_case("SocketNamedTxt_Inspect", {kSocketText}, {"inspect", "@s.txt"}, {kNotAFile}, {}, names_a_socket("s.txt")),
        hostile_case("SocketNamedDocx_Inspect", {kSocketDocx}, {"inspect", "@s.docx"}, {kNotAFile}, {},
                     names_a_socket("s.docx")),
        hostile_case("SocketNamedPdf_Verify", {kSocketPdf}, {"verify", "@s.pdf"}, {kNotAFile}, {}, names_a_socket("s.pdf")),
        hostile_case("SocketAfterAText_Diff", {literal_file("a.txt", "a\n"), kSocketText}, {"diff", "@a.txt", "@s.txt"},
                     {kNotAFile}, {}, names_a_socket("s.txt")),
        // review.check called an input it could not read file_parse_failed (exit 3).
        hostile_case("SocketNamedDocx_ReviewCheck", {kSocketDocx},
                     {"call", "review.check", "--params", kReviewCheckOfSocket}, {kNotAFile}, {}, names_a_socket("s.docx"))),
    case_name);

INSTANTIATE_TEST_SUITE_P(
    Archives, HostileInputNode,
    ::testing::Values(
        hostile_case("FifoNamedZip_List", {kFifoZip}, {"archive", "list", "@f.zip"}, {kNotAFile}, {}, names("f.zip")),
        hostile_case("FifoNamedZip_Extract", {kFifoZip}, {"archive", "extract", "@f.zip", "@out"}, {kNotAFile}, "out",
                     names("f.zip")),
        hostile_case("FolderNamedZip_List", {input_node("dir.zip", InputNode::Folder)},
                     {"archive", "list", "@dir.zip"}, {kNotAFile}, {}, names("dir.zip")),
        hostile_case("ZeroDeviceNamedZip_Extract", {input_node("zero.zip", InputNode::ZeroDevice)},
                     {"archive", "extract", "@zero.zip", "@out"}, {kNotAFile}, "out", names("zero.zip")),
        hostile_case("SocketNamedZip_List", {kSocketZip}, {"archive", "list", "@s.zip"}, {kNotAFile}, {},
                     names_a_socket("s.zip")),
        hostile_case("SocketNamedZip_Extract", {kSocketZip}, {"archive", "extract", "@s.zip", "@out"}, {kNotAFile},
                     "out", names_a_socket("s.zip"))),
    case_name);

// The writing actions read their source before they write anything.
INSTANTIATE_TEST_SUITE_P(
    WritingActions, HostileInputNode,
    ::testing::Values(
        hostile_case("FifoNamedDocx_Apply", {kFifoDocx, {"p.json", patch_file}},
                     {"apply", "@f.docx", "@p.json", "@out/o.docx"}, {kNotAFile}, "out", names("f.docx")),
        hostile_case("FifoNamedTxt_Send", {kFifoText},
                     {"send", "@f.txt", "--agent", "claude", "--output", "@o.txt", "--dry-run"}, {kNotAFile}, {},
                     names("f.txt")),
        // The case runs in cwd/ inside the case folder, so "../" names the folder's inputs.
        hostile_case("FifoNamedDocx_ReviewApply", {kFifoDocx},
                     {"call", "review.apply", "--params",
                      R"({"input": "../f.docx", "output": "../o.docx", "issues": [], "acceptedIds": ["i1"]})"},
                     {kNotAFile}, {}, names("f.docx")),
        hostile_case("SocketNamedDocx_Apply", {kSocketDocx, {"p.json", patch_file}},
                     {"apply", "@s.docx", "@p.json", "@out/o.docx"}, {kNotAFile}, "out", names_a_socket("s.docx")),
        hostile_case("SocketNamedTxt_Send", {kSocketText},
                     {"send", "@s.txt", "--agent", "claude", "--output", "@o.txt", "--dry-run"}, {kNotAFile}, {},
                     names_a_socket("s.txt")),
        hostile_case("SocketNamedDocx_ReviewApply", {kSocketDocx},
                     {"call", "review.apply", "--params",
                      R"({"input": "../s.docx", "output": "../o.docx", "issues": [], "acceptedIds": ["i1"]})"},
                     {kNotAFile}, {}, names_a_socket("s.docx"))),
    case_name);

// A link named like a document that leads to a device: the refusal shows the name the user
// gave, and its format is read from that name, not from the target's ("暂不支持 .（无扩展名）"
// for /dev/null). The console's own reads of a patch or parameters say so in Chinese too.
std::function<void(const std::string&)> link_to_null(std::string name) {
  return [name](const std::string& folder) { std::filesystem::create_symlink("/dev/null", folder + "/" + name); };
}

INSTANTIATE_TEST_SUITE_P(
    Links, HostileInputNode,
    ::testing::Values(
        with_setup(hostile_case("LinkToNullNamedTxt_Inspect", {}, {"inspect", "@x.txt"}, {kNotAFile}, {}, names("x.txt")),
                   link_to_null("x.txt")),
        with_setup(hostile_case("LinkToNullNamedZip_List", {}, {"archive", "list", "@x.zip"}, {kNotAFile}, {},
                                names("x.zip")),
                   link_to_null("x.zip")),
        with_setup(hostile_case("LinkToNullNamedTxt_Patch", {}, {"apply", "@in.docx", "@x.txt", "@out.docx"},
                                {kArgumentError}),
                   link_to_null("x.txt"), "x.txt：不是普通文件（文件夹、管道、设备或套接字）"),
        with_setup(hostile_case("LinkToNullNamedTxt_Params", {}, {"call", "document.formats", "--params=@../x.txt"},
                                {kArgumentError}),
                   link_to_null("x.txt"), "读不到 --params 文件 ../x.txt：不是普通文件（文件夹、管道、设备或套接字）")),
    case_name);

}  // namespace
}  // namespace tovalen::testing
