/*
 * Drives desktop_invoke_handler end to end through testing::call, which waits up to sixty seconds
 * for the reply and records whether it came before the handler returned and on the calling thread.
 * The main table runs every command against a desktop set up in temporary XDG folders. Its rows
 * run in order because the settings and kv rows read what earlier rows wrote. Further tests cover
 * unregistered state, an unwritable config folder, the store's cross-process lock, a damaged store
 * file, and how user_desktop_folders reads XDG_CONFIG_HOME, XDG_DATA_HOME and HOME.
 */
#include "desktop/invoke_handler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "agent/agent_test_fixture.h"
#include "desktop/desktop_test_support.h"
#include "desktop/stores/annotation_file.h"
#include "testing/temp_dir.h"

namespace tovalen::desktop {
namespace {

namespace fs = std::filesystem;
using testing::Answered;
using Kind = testing::Answered::Kind;

// The expected text for an argument that fails to read: the key and the command in backquotes,
// then the reader's detail after a colon.
std::string invalid(const std::string& key, const std::string& command, const std::string& detail) {
  return "invalid args `" + key + "` for command `" + command + "`: " + detail;
}
// A required key absent from the arguments: the command and the key appear twice, once in the
// frame and once in the detail.
std::string missing(const std::string& key, const std::string& command) {
  return invalid(key, command, "command " + command + " missing required key " + key);
}
// The text for a RawBody payload where a keyed value was expected; it names the first key the
// command reads.
std::string bytes_body(const std::string& key, const std::string& command) {
  return invalid(key, command, "command " + command + " expected a value for key " + key + " but the IPC call used a bytes payload");
}
// The text a command gives when the DesktopState member it needs is null, naming the field it
// checked.
std::string unmanaged(const std::string& field, const std::string& command) {
  return "state not managed for field `" + field + "` on command `" + command +
         "`. You must call `.manage()` before using this command";
}

// The settings view on a first start with no saved file: no key, a null temperature and a
// 120-second timeout.
const std::string kDefaultView =
    R"({"endpoint":"https://api.openai.com/v1/chat/completions","hasApiKey":false,"model":"gpt-4.1-mini",)"
    R"("provider":"OpenAI-compatible","structuredMode":"json_schema","temperature":null,"timeoutSecs":120})";

// One call and its expected answer; `payload` is either JSON arguments or a RawBody.
struct Row {
  const char* name;
  std::string command;
  CallPayload payload;
  Kind kind;
  std::string text;  // exact, or with `contains` a part of the text
  bool contains = false;
};

// The whole handler in one table, in order (the kv rows build on one another), against a
// desktop set up in temporary XDG folders.
TEST(DesktopInvokeHandler, AnswersEveryCommandAndEveryRejection) {
  tovalen::testing::TempDir home;
  tovalen::testing::ScopedEnv env;
  env.set("XDG_CONFIG_HOME", home / "config");
  env.set("XDG_DATA_HOME", home / "data");
  // Real files for later rows. report.docx makes report-v2.docx the free name for the taken-path
  // row. notes.txt is ten bytes (three three-byte characters and a newline), so head 3 answers the
  // first character, then the size 10 as eight bytes, low byte first.
  const std::string doc = home.write("docs/report.docx", "not really a docx");
  const std::string text_file = home.write("docs/notes.txt", "第一段\n");
  // The start-up path is kept as given, relative and containing a blank, and initial_file echoes
  // it unchanged.
  std::unique_ptr<DesktopState> state = desktop_setup(std::string("../start file.docx"));
  EXPECT_FALSE(fs::exists(home / "config"));  // nothing is created at start

  // Saved partway through the table; in the view the apiKey becomes hasApiKey true, and the key
  // itself does not appear in saved_view.
  const json settings_input = {{"provider", "p"}, {"model", "m"}, {"endpoint", "https://e/v1"}, {"apiKey", "sk-1"}};
  const std::string saved_view =
      R"({"endpoint":"https://e/v1","hasApiKey":true,"model":"m","provider":"p","structuredMode":"json_schema",)"
      R"("temperature":null,"timeoutSecs":120})";
  // Row order matters. Settings rows before the save see the default view, and the read-back after
  // it sees saved_view. The kv rows set, read, remove and re-read key "doc" in turn. Rows with
  // `contains` check only a fragment, such as the first and last action of the table.
  const Row rows[] = {
      // Matching
      {"an unknown name", "KV_GET", json{{"key", "k"}}, Kind::NotFound, "Command KV_GET not found"},
      {"a name with a blank", "kv_get ", json{{"key", "k"}}, Kind::NotFound, "Command kv_get  not found"},
      // tovalen_actions and initial_file take no arguments and ignore what comes
      {"actions", "tovalen_actions", json::object(), Kind::Json,
       R"({"actions":[{"description":"解析本地文件成与原件哈希绑定的 ShadowDoc 语义投影（只读）","id":"document.inspect"},)",
       true},
      {"actions: a byte body is ignored", "tovalen_actions", RawBody{"x"}, Kind::Json,
       R"({"description":"导出审校报告与修改记录（只写新报告）","id":"review.export"}]})", true},
      {"start-up file", "initial_file", json::object(), Kind::Json, R"("../start file.docx")"},
      {"start-up file: extra keys", "initial_file", json{{"path", 1}}, Kind::Json, R"("../start file.docx")"},
      {"start-up file: byte body", "initial_file", RawBody{}, Kind::Json, R"("../start file.docx")"},
      // AI settings
      {"settings: first start", "ai_settings_get", json::object(), Kind::Json, kDefaultView},
      {"settings: byte body", "ai_settings_set", RawBody{"{}"}, Kind::Reject, bytes_body("input", "ai_settings_set")},
      {"settings: no input", "ai_settings_set", json::object(), Kind::Reject, missing("input", "ai_settings_set")},
      {"settings: input not an object", "ai_settings_set", json{{"input", "x"}}, Kind::Reject,
       invalid("input", "ai_settings_set", "invalid type: string \"x\", expected struct AiSettingsInput")},
      {"settings: no model", "ai_settings_set", json{{"input", {{"provider", "p"}}}}, Kind::Reject,
       invalid("input", "ai_settings_set", "missing field `model`")},
      {"settings: a fraction", "ai_settings_set",
       json{{"input", {{"provider", "p"}, {"model", "m"}, {"endpoint", "e"}, {"timeoutSecs", 1.5}}}}, Kind::Reject,
       invalid("input", "ai_settings_set", "invalid type: floating point `1.5`, expected u64")},
      {"settings: validation", "ai_settings_set",
       json{{"input", {{"provider", "p"}, {"model", "m"}, {"endpoint", "e"}, {"timeoutSecs", 4}}}}, Kind::Reject,
       "超时时间必须在 5 到 600 秒之间"},
      {"settings: saved", "ai_settings_set", json{{"input", settings_input}}, Kind::Json, saved_view},
      {"settings: read back", "ai_settings_get", RawBody{}, Kind::Json, saved_view},
      // Output names
      {"output: free path", "next_available_output", json{{"path", home / "docs/new.docx"}}, Kind::Json,
       json(home / "docs/new.docx").dump()},
      {"output: taken path", "next_available_output", json{{"path", doc}}, Kind::Json,
       json(home / "docs/report-v2.docx").dump()},
      {"output: no name", "next_available_output", json{{"path", "/"}}, Kind::Reject, "产物文件名无法解析"},
      {"output: a number", "next_available_output", json{{"path", 5}}, Kind::Reject,
       invalid("path", "next_available_output", "invalid type: integer `5`, expected a string")},
      // File bytes
      {"bytes", "read_file_bytes", json{{"path", text_file}}, Kind::Bytes, "第一段\n"},
      {"bytes: missing file", "read_file_bytes", json{{"path", home / "nope"}}, Kind::Reject,
       "读不到 " + (home / "nope") + "：No such file or directory (os error 2)"},
      {"bytes: a folder", "read_file_bytes", json{{"path", home.path()}}, Kind::Reject,
       "读不到 " + home.path() + "：不是普通文件"},
      {"bytes: no path", "read_file_bytes", json::object(), Kind::Reject, missing("path", "read_file_bytes")},
      {"bytes: byte body", "read_file_bytes", RawBody{"/etc/passwd"}, Kind::Reject, bytes_body("path", "read_file_bytes")},
      {"bytes: head and size", "read_file_bytes", json{{"path", text_file}, {"head", 3}}, Kind::Bytes,
       std::string("第") + std::string("\x0a\0\0\0\0\0\0\0", 8)},
      {"bytes: head null reads whole", "read_file_bytes", json{{"path", text_file}, {"head", nullptr}}, Kind::Bytes, "第一段\n"},
      {"bytes: head negative", "read_file_bytes", json{{"path", text_file}, {"head", -1}}, Kind::Reject,
       invalid("head", "read_file_bytes", "invalid value: integer `-1`, expected u64")},
      {"bytes: head a text", "read_file_bytes", json{{"path", text_file}, {"head", "3"}}, Kind::Reject,
       invalid("head", "read_file_bytes", "invalid type: string \"3\", expected u64")},
      // Annotation store
      {"kv: never set", "kv_get", json{{"key", "doc"}}, Kind::Json, "null"},
      {"kv: no key", "kv_get", json::object(), Kind::Reject, missing("key", "kv_get")},
      {"kv: arguments not an object", "kv_get", json::array({"doc"}), Kind::Reject, missing("key", "kv_get")},
      {"kv: key null", "kv_get", json{{"key", nullptr}}, Kind::Reject,
       invalid("key", "kv_get", "invalid type: null, expected a string")},
      {"kv: set", "kv_set", json{{"key", "doc"}, {"value", "[\"标注\"]"}, {"extra", 1}}, Kind::Json, "null"},
      {"kv: get", "kv_get", json{{"key", "doc"}}, Kind::Json, R"("[\"标注\"]")"},
      {"kv: value of another type", "kv_set", json{{"key", "doc"}, {"value", 5}}, Kind::Reject,
       invalid("value", "kv_set", "invalid type: integer `5`, expected a string")},
      {"kv: unchanged after a rejection", "kv_get", json{{"key", "doc"}}, Kind::Json, R"("[\"标注\"]")"},
      {"kv: set without a key", "kv_set", json{{"value", "v"}}, Kind::Reject, missing("key", "kv_set")},
      {"kv: byte body", "kv_set", RawBody{"v"}, Kind::Reject, bytes_body("key", "kv_set")},
      {"kv: no value removes", "kv_set", json{{"key", "doc"}}, Kind::Json, "null"},
      {"kv: removed", "kv_get", json{{"key", "doc"}}, Kind::Json, "null"},
      {"kv: set again", "kv_set", json{{"key", "doc"}, {"value", "x"}}, Kind::Json, "null"},
      {"kv: null removes", "kv_set", json{{"key", "doc"}, {"value", nullptr}}, Kind::Json, "null"},
      {"kv: removed again", "kv_get", json{{"key", "doc"}}, Kind::Json, "null"},
      // The action bridge
      {"call: an action", "tovalen_call", json{{"action", "document.formats"}, {"params", json::object()}}, Kind::Json,
       R"("action_id":"document.formats")", true},
      {"call: params null reach dispatch", "tovalen_call", json{{"action", "document.inspect"}, {"params", nullptr}},
       Kind::Json, R"("code":"missing_param")", true},
      {"call: an unknown action is dispatch's answer", "tovalen_call",
       json{{"action", "Document.inspect"}, {"params", json::object()}}, Kind::Json, R"("code":"unknown_action")", true},
      {"call: no action", "tovalen_call", json{{"params", json::object()}}, Kind::Reject, missing("action", "tovalen_call")},
      {"call: action not a text", "tovalen_call", json{{"action", 1}, {"params", json::object()}}, Kind::Reject,
       invalid("action", "tovalen_call", "invalid type: integer `1`, expected a string")},
      {"call: no params", "tovalen_call", json{{"action", "document.formats"}}, Kind::Reject,
       missing("params", "tovalen_call")},
      {"call: byte body", "tovalen_call", RawBody{"{}"}, Kind::Reject, bytes_body("action", "tovalen_call")},
  };
  // Each row goes through the full handler, name matching included, so the NotFound rows exercise
  // the exact, case-sensitive match.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Answered got = testing::call(*state, row.command, row.payload);
    // Kinds are compared by name so that a failure prints readable kinds, with the received text
    // alongside.
    EXPECT_EQ(testing::kind_name(got.kind), testing::kind_name(row.kind)) << got.text;
    if (row.contains) {
      EXPECT_NE(got.text.find(row.text), std::string::npos) << got.text;
    } else {
      EXPECT_EQ(got.text, row.text);
    }
    // tovalen_call, read_file_bytes and the annotation store's commands answer from a thread
    // of their own, leaving the window's thread free; the others on it, before the handler
    // returns.
    const bool on_callers_thread = row.command != "tovalen_call" && row.command != "read_file_bytes" &&
                                   row.command != "kv_get" && row.command != "kv_set";
    // A reply from another thread may still arrive before the handler returns, so before_return is
    // checked only for the inline commands.
    EXPECT_EQ(got.on_callers_thread, on_callers_thread);
    if (on_callers_thread) EXPECT_TRUE(got.before_return);
  }
  // Twelve actions in all; the two partial rows above match only the table's first and last
  // entries.
  EXPECT_EQ(json::parse(testing::call(*state, "tovalen_actions", json::object()).text)["actions"].size(), 12u);
  // The saves in the table created the config folder, the key file beside the settings, and the
  // master key under the data folder.
  EXPECT_TRUE(fs::exists(home / "config/app.tovalen.desktop/annotations.json"));
  EXPECT_TRUE(fs::exists(home / "config/app.tovalen.desktop/ai-key.dpapi"));
  EXPECT_TRUE(fs::exists(home / "data/app.tovalen.desktop/key-protector/master.key"));
}

// The state comes before the arguments; commands without state run without it.
TEST(DesktopInvokeHandler, StateThatWasNotRegistered) {
  // A DesktopState built directly has no stores and no start-up file. Each command that needs one
  // rejects before reading its arguments, so kv_set's RawBody gives the unmanaged text and not the
  // byte-body text.
  DesktopState bare(whole_value_dispatcher([](std::string_view, const json&) { return json::object(); }));
  const Row rows[] = {
      {"kv_get", "kv_get", json::object(), Kind::Reject, unmanaged("store", "kv_get")},
      {"kv_set", "kv_set", RawBody{}, Kind::Reject, unmanaged("store", "kv_set")},
      {"ai_settings_get", "ai_settings_get", json::object(), Kind::Reject, unmanaged("settings", "ai_settings_get")},
      {"ai_settings_set", "ai_settings_set", json::object(), Kind::Reject, unmanaged("settings", "ai_settings_set")},
      {"initial_file", "initial_file", json::object(), Kind::Reject, unmanaged("state", "initial_file")},
      {"tovalen_call", "tovalen_call", json::object(), Kind::Reject, unmanaged("settings", "tovalen_call")},
      {"tovalen_actions", "tovalen_actions", json::object(), Kind::Json, R"({"actions":[)", true},
      {"next_available_output", "next_available_output", json{{"path", "/nonexistent/x"}}, Kind::Json,
       R"("/nonexistent/x")"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Answered got = testing::call(bare, row.command, row.payload);
    EXPECT_EQ(testing::kind_name(got.kind), testing::kind_name(row.kind));
    // With `contains`, only the start of the text is compared.
    EXPECT_EQ(row.contains ? got.text.substr(0, row.text.size()) : got.text, row.text);
  }

  // An InitialFile with no path is registered state, so initial_file answers null rather than
  // rejecting.
  DesktopState no_start_file(whole_value_dispatcher([](std::string_view, const json&) { return json::object(); }));
  no_start_file.initial_file = InitialFile{};
  EXPECT_EQ(testing::call(no_start_file, "initial_file", json::object()).text, "null");
}

TEST(DesktopInvokeHandler, AFolderThatCannotBeCreatedRejectsTheSave) {
  tovalen::testing::TempDir home;
  tovalen::testing::ScopedEnv env;
  // A plain file where the config folder should be. Set-up still succeeds because it creates
  // nothing, and each save then fails while creating its folder.
  env.set("XDG_CONFIG_HOME", home.write("not-a-folder", ""));
  env.set("XDG_DATA_HOME", home / "data");
  std::unique_ptr<DesktopState> state = desktop_setup(std::nullopt);
  EXPECT_EQ(testing::call(*state, "kv_set", json{{"key", "k"}, {"value", "v"}}).text,
            "创建标注目录失败：Not a directory (os error 20)");
  // The rejected save does not change what kv_get reads.
  EXPECT_EQ(testing::call(*state, "kv_get", json{{"key", "k"}}).text, "null");
  EXPECT_EQ(testing::call(*state, "ai_settings_set",
                          json{{"input", {{"provider", "p"}, {"model", "m"}, {"endpoint", "e"}}}}).text,
            "创建 AI 配置目录失败：Not a directory (os error 20)");
  // No path was given at set-up, so initial_file answers null regardless of the folder failure.
  EXPECT_EQ(testing::call(*state, "initial_file", json::object()).text, "null");
}

// While another process holds the store's lock, the store's calls wait beside the caller's
// thread, in the order they came: both saves land, and a read made after them sees them.
// Held past the patience, a save is refused and the file stays as it was.
TEST(DesktopInvokeHandler, StoreCallsWaitForTheLockBesideTheCallerInOrder) {
  tovalen::testing::TempDir home;
  tovalen::testing::ScopedEnv env;
  env.set("XDG_CONFIG_HOME", home / "config");
  env.set("XDG_DATA_HOME", home / "data");
  // A store file with one entry exists before set-up, so the saves below merge into it instead of
  // starting empty.
  const std::string store_path = home.write("config/app.tovalen.desktop/annotations.json", R"({"old":"o"})");
  std::unique_ptr<DesktopState> state = desktop_setup(std::nullopt);
  // Takes the lock on the store path plus ".lock" and hands it back, standing in for another
  // process; the test expects lock_exclusive to return false here.
  const auto hold_lock = [&] {
    platform::FileLock lock;
    EXPECT_FALSE(platform::system_file_system().lock_exclusive(store_path + ".lock", lock));
    return lock;
  };
  // True while the reply has not arrived yet.
  const auto pending = [](std::future<Answer>& f) { return f.wait_for(std::chrono::seconds(0)) == std::future_status::timeout; };

  platform::FileLock held = hold_lock();
  std::vector<std::future<Answer>> calls;
  for (const json& args : {json{{"key", "a"}, {"value", "1"}}, json{{"key", "b"}, {"value", "2"}}}) {
    // start_call gives none only when the name is not handled; kv_set is handled, so the future is
    // present.
    calls.push_back(*testing::start_call(*state, "kv_set", args));
  }
  calls.push_back(*testing::start_call(*state, "kv_get", json{{"key", "b"}}));
  for (auto& call : calls) EXPECT_TRUE(pending(call));
  // Other commands still answer inline while the lane waits on the lock.
  EXPECT_TRUE(testing::call(*state, "tovalen_actions", json::object()).before_return);
  // All three calls stay queued for 300 ms while the lock is held.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (auto& call : calls) EXPECT_TRUE(pending(call));
  // Assigning an empty FileLock releases the held one, and the lane proceeds: the two sets answer
  // null, and the read, queued last, sees "2".
  held = platform::FileLock();
  const char* expected[] = {"null", "null", R"("2")"};
  for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(testing::to_answered(calls[i].get()).text, expected[i]);
  // Both new keys sit beside the entry that was in the file before set-up.
  EXPECT_EQ(annotations_load(store_path), json({{"a", "1"}, {"b", "2"}, {"old", "o"}}));

  // Second phase: hold the lock again and keep it past kStoreLockPatience.
  held = hold_lock();
  const std::string before = tovalen::testing::read_file(store_path);
  const auto started = std::chrono::steady_clock::now();
  const Answered refused = testing::call(*state, "kv_set", json{{"key", "a"}, {"value", "changed"}});
  // The refusal comes only after the store has waited at least kStoreLockPatience.
  EXPECT_GE(std::chrono::steady_clock::now() - started, kStoreLockPatience);
  EXPECT_EQ(testing::kind_name(refused.kind), testing::kind_name(Kind::Reject));
  EXPECT_EQ(refused.text.rfind("标注存储正忙", 0), 0u) << refused.text;
  // The refused save left the file byte for byte as it was, and the earlier value of "a" still
  // reads back.
  EXPECT_EQ(tovalen::testing::read_file(store_path), before);
  EXPECT_EQ(testing::call(*state, "kv_get", json{{"key", "a"}}).text, R"("1")");
}

// The save that moved a damaged store file aside answers the text that says so, once.
TEST(DesktopInvokeHandler, TheSaveThatKeptADamagedStoreAsideSaysSoOnce) {
  tovalen::testing::TempDir home;
  tovalen::testing::ScopedEnv env;
  env.set("XDG_CONFIG_HOME", home / "config");
  env.set("XDG_DATA_HOME", home / "data");
  // The trailing comma makes the file unreadable as JSON, so loading sets it aside and the store
  // starts empty.
  const std::string store_path =
      home.write("config/app.tovalen.desktop/annotations.json", R"({"a":"1","b":"2","c":"3",})");
  std::unique_ptr<DesktopState> state = desktop_setup(std::nullopt);
  // None of the damaged file's entries were loaded: "a" reads as null.
  EXPECT_EQ(testing::call(*state, "kv_get", json{{"key", "a"}}).text, "null");
  // The first save after set-up takes the notice held since loading and answers it as a JSON
  // string.
  const Answered first = testing::call(*state, "kv_set", json{{"key", "k"}, {"value", "v"}});
  ASSERT_EQ(testing::kind_name(first.kind), testing::kind_name(Kind::Json));
  const std::string aside = store_path + ".corrupt-";
  // The notice starts with fixed text followed by the kept copy's path, which is store_path plus
  // ".corrupt-" and a suffix the test does not pin.
  EXPECT_EQ(first.text.rfind(R"("标注存储文件已损坏，无法读取，原文件已保留为 )" + aside, 0), 0u) << first.text;
  // take_notice cleared the notice, so the next save answers null.
  EXPECT_EQ(testing::call(*state, "kv_set", json{{"key", "k"}, {"value", "w"}}).text, "null");
}

TEST(DesktopSetup, FoldersFollowTheXdgVariables) {
  tovalen::testing::ScopedEnv env;
  // Each case sets or unsets three variables (an empty string counts as set, not unset) and gives
  // the two folders expected.
  const struct {
    std::optional<std::string> config, data, home;
    std::string app_data;
    std::optional<std::string> keys;
  } cases[] = {
      {"/c", "/d", "/h", "/c/app.tovalen.desktop", "/d/app.tovalen.desktop/key-protector"},
      {std::nullopt, std::nullopt, "/h", "/h/.config/app.tovalen.desktop", "/h/.local/share/app.tovalen.desktop/key-protector"},
      {"relative", "", "/h/", "/h/.config/app.tovalen.desktop", "/h/.local/share/app.tovalen.desktop/key-protector"},
      {std::nullopt, std::nullopt, std::nullopt, ".", "./app.tovalen.desktop/key-protector"},
      {"c", "d", "h", ".", "./app.tovalen.desktop/key-protector"},
      {"/c", "d", std::nullopt, "/c/app.tovalen.desktop", "./app.tovalen.desktop/key-protector"},
  };
  // An XDG variable counts only when it is absolute: "relative" and "" fall back to HOME, giving
  // /h/.config, and a trailing slash on HOME is not doubled. With no absolute HOME either,
  // app_data is "." and the key folder is ./app.tovalen.desktop/key-protector.
  for (const auto& c : cases) {
    const auto put = [&](const char* name, const std::optional<std::string>& v) {
      // nullopt means the variable is unset.
      v ? env.set(name, *v) : env.unset(name);
    };
    put("XDG_CONFIG_HOME", c.config);
    put("XDG_DATA_HOME", c.data);
    put("HOME", c.home);
    const DesktopFolders folders = user_desktop_folders();
    EXPECT_EQ(folders.app_data, c.app_data);
    EXPECT_EQ(folders.key_protector, c.keys);
  }
}

// Without an absolute home or XDG folder both the settings and the master key live below the
// current directory, the master key in a private folder of its own beside the settings files.
TEST(DesktopSetup, WithoutAnyUserFolderAKeyIsStillSavedAndReadBack) {
  tovalen::testing::TempDir cwd;
  tovalen::testing::ScopedEnv env;
  // A relative HOME, no XDG_CONFIG_HOME and an empty XDG_DATA_HOME: none of them is usable, so
  // both folders fall under the current directory.
  env.set("HOME", "relative/home");
  env.unset("XDG_CONFIG_HOME");
  env.set("XDG_DATA_HOME", "");
  // Set-up and save run with the temporary folder as the current directory, since every path built
  // here is relative to it.
  tovalen::testing::with_current_dir(cwd.path(), [&] {
    std::unique_ptr<DesktopState> state = desktop_setup(std::nullopt);
    const Answered saved = testing::call(
        *state, "ai_settings_set",
        json{{"input", {{"provider", "p"}, {"model", "m"}, {"endpoint", "https://e/v1"}, {"apiKey", "sk-here"}}}});
    ASSERT_EQ(saved.kind, Kind::Json) << saved.text;
    EXPECT_EQ(json::parse(saved.text)["hasApiKey"], true);
    // Reads the key back through the store's protector, so the master key written under the
    // relative folder must open it.
    std::variant<SecretText, std::string> key = state->settings->unprotect_api_key();
    ASSERT_TRUE(std::holds_alternative<SecretText>(key)) << std::get<std::string>(key);
    EXPECT_EQ(std::get<SecretText>(key).view(), "sk-here");
  });
  // app_data is ".", so ai-settings.json lands directly in the current directory.
  EXPECT_TRUE(fs::is_regular_file(cwd / "ai-settings.json"));
  const auto mode = [](const std::string& path) { return fs::status(path).permissions(); };
  // The key folders are owner-only (0700), and the master key is owner read-write (0600).
  EXPECT_EQ(mode(cwd / "app.tovalen.desktop"), fs::perms::owner_all);
  EXPECT_EQ(mode(cwd / "app.tovalen.desktop/key-protector"), fs::perms::owner_all);
  EXPECT_EQ(mode(cwd / "app.tovalen.desktop/key-protector/master.key"),
            fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
}  // namespace tovalen::desktop
