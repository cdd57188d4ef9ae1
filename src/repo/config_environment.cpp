/*
 * Builds the library's configuration the way the git command line does when environment variables
 * steer it, so both read the same settings. Settings passed as GIT_CONFIG_COUNT with its
 * GIT_CONFIG_KEY_n/GIT_CONFIG_VALUE_n pairs, and in GIT_CONFIG_PARAMETERS, are parsed into
 * canonical keys. read_configuration_as_git then stacks the system, XDG, global and local files as
 * GIT_CONFIG_SYSTEM, GIT_CONFIG_NOSYSTEM and GIT_CONFIG_GLOBAL direct. It adds those settings on
 * top as an in-memory backend that refuses every change. When none of these variables is set, the
 * repository's configuration is left untouched.
 */
#include "repo/config_environment.hpp"

#include <git2.h>
#include <git2/sys/config.h>
#include <git2/sys/repository.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <string_view>

#include "repo/git_handle.hpp"
#include "utils/text.hpp"

namespace repo {
namespace {

const char* env(const char* name) { return std::getenv(name); }

// Compares lengths first, then each byte ignoring ASCII case, so "YES" equals "yes".
bool ascii_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// git_env_bool: a number is true when it is not 0; true, yes and on are.
bool env_true(const char* name) {
  const char* value = env(name);
  if (value == nullptr) return false;
  const std::string_view text = value;
  for (const char* word : {"true", "yes", "on"})
    if (ascii_equal(text, word)) return true;
  char* end = nullptr;
  // Otherwise the value must be a base-10 number that fills it completely. "2" and "-1" are true;
  // "0", "" and "1x" are false, because strtol must consume something and stop exactly at the
  // terminator.
  const long number = std::strtol(value, &end, 10);
  return end != value && *end == '\0' && number != 0;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Letters, digits and '-' are the characters allowed in section and variable names.
bool is_key_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-'; }

// git_config_parse_key: section and key in lower case, the subsection
// between them as written; a key begins with a letter.
std::expected<std::string, std::string> canonical_key(std::string_view key) {
  // For example, "core.editor" stays "core.editor" and "Remote.Origin.URL" becomes
  // "remote.Origin.url". "core" and "core." are refused.
  const std::size_t last_dot = key.rfind('.');
  if (last_dot == std::string_view::npos || last_dot == 0)
    return std::unexpected("key does not contain a section: " + std::string(key));
  if (last_dot == key.size() - 1)
    return std::unexpected("key does not contain variable name: " + std::string(key));
  const std::size_t first_dot = key.find('.');
  const std::string_view section = key.substr(0, first_dot);
  const std::string_view name = key.substr(last_dot + 1);
  bool valid = std::ranges::all_of(section, is_key_char) && std::ranges::all_of(name, is_key_char) &&
               std::isalpha(static_cast<unsigned char>(name.front())) != 0;
  // The subsection is checked only for newlines. This check runs before the general one, so its
  // message takes precedence.
  if (first_dot != last_dot &&
      key.substr(first_dot + 1, last_dot - first_dot - 1).find('\n') != std::string::npos)
    return std::unexpected("invalid key (newline): " + std::string(key));
  if (!valid) return std::unexpected("invalid key: " + std::string(key));
  // The middle slice runs from the first dot to the last dot inclusive. It is a single "." when
  // there is no subsection.
  return lower(section) + std::string(key.substr(first_dot, last_dot - first_dot + 1)) + lower(name);
}

std::expected<void, std::string> add_pair(std::vector<ConfigSetting>& out, std::string_view key,
                                          std::optional<std::string> value) {
  // An absent value is kept apart from an empty string; the backend later hands it to the library
  // as a null value.
  if (key.empty()) return std::unexpected(std::string("empty config key"));
  auto name = canonical_key(key);
  if (!name) return std::unexpected(name.error());
  out.push_back({std::move(*name), std::move(value)});
  return {};
}

// These are the two characters sq_quote writes outside the quotes, each preceded by a backslash.
bool needs_backslash(char c) { return c == '\'' || c == '!'; }

// One shell-quoted word as git's sq_quote writes it ('it'\''s'); `rest`
// is left at what follows it, or empty with `ended` set at the end of the
// text.
std::optional<std::string> sq_dequote_step(std::string_view& rest, bool& ended) {
  // For 'it'\''s' a.b, the loop copies i and t. It then meets a closing quote followed by a
  // backslash, a quote and a reopening quote, adds the apostrophe and skips three. It copies s and
  // stops at the last quote, leaving rest at " a.b" with ended false. Text that does not start
  // with a quote, or a quote that is never closed, gives nullopt.
  if (rest.empty() || rest.front() != '\'') return std::nullopt;
  std::string out;
  std::size_t i = 1;
  for (;;) {
    if (i >= rest.size()) return std::nullopt;
    const char c = rest[i++];
    if (c != '\'') {
      out += c;
      continue;
    }
    // A closing quote at the very end finishes the text: rest becomes empty and ended is set.
    if (i >= rest.size()) {
      rest = {};
      ended = true;
      return out;
    }
    // The escape is taken only when a character follows the reopening quote. Otherwise the word
    // ends there and rest starts at the backslash, which parse_parameters refuses.
    if (rest[i] == '\\' && i + 2 < rest.size() && needs_backslash(rest[i + 1]) && rest[i + 2] == '\'') {
      out += rest[i + 1];
      i += 3;
      continue;
    }
    rest.remove_prefix(i);
    ended = false;
    return out;
  }
}

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The old form, 'key=value', or 'key' alone for true.
std::expected<void, std::string> add_old_style(std::vector<ConfigSetting>& out, std::string_view text) {
  // Splits at the first '=', so a.b=c=d gives key "a.b" and value "c=d". Blanks around the key are
  // dropped; the value is kept as written.
  const std::size_t eq = text.find('=');
  std::optional<std::string> value;
  std::string_view key = text;
  if (eq != std::string_view::npos) {
    key = text.substr(0, eq);
    value = std::string(text.substr(eq + 1));
  }
  while (!key.empty() && is_space(key.front())) key.remove_prefix(1);
  while (!key.empty() && is_space(key.back())) key.remove_suffix(1);
  if (key.empty()) return std::unexpected("bogus config parameter: " + std::string(text));
  return add_pair(out, key, std::move(value));
}

std::expected<void, std::string> parse_parameters(std::vector<ConfigSetting>& out, std::string_view text) {
  const std::string bogus = "bogus format in GIT_CONFIG_PARAMETERS";
  bool ended = false;
  // Each round reads one quoted key. For example, 'x.y=1' 'a.b'='c' adds x.y=1 in the old form,
  // then a.b=c in the new form.
  while (!ended && !text.empty()) {
    auto key = sq_dequote_step(text, ended);
    if (!key) return std::unexpected(bogus);
    if (ended || is_space(text.front())) {
      if (auto added = add_old_style(out, *key); !added) return added;
    } else if (text.front() == '=') {
      text.remove_prefix(1);
      std::optional<std::string> value;
      // In the new form the value is either quoted, and must then end the text or be followed by a
      // blank, or absent, when '=' is followed by a blank or ends the text. Anything else is
      // bogus.
      if (!text.empty() && text.front() == '\'') {
        value = sq_dequote_step(text, ended);
        if (!value || (!ended && !is_space(text.front()))) return std::unexpected(bogus);
      } else if (!text.empty() && !is_space(text.front())) {
        return std::unexpected(bogus);
      } else {
        ended = text.empty();
      }
      if (auto added = add_pair(out, *key, std::move(value)); !added) return added;
    } else {
      return std::unexpected(bogus);
    }
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  }
  return {};
}

std::expected<void, std::string> parse_count(std::vector<ConfigSetting>& out, const char* count_text) {
  char* end = nullptr;
  const unsigned long count = std::strtoul(count_text, &end, 10);
  // strtoul must reach the terminator, so trailing text is refused. An empty value reads as zero
  // and adds nothing.
  if (*end != '\0') return std::unexpected(std::string("bogus count in GIT_CONFIG_COUNT"));
  if (count > static_cast<unsigned long>(std::numeric_limits<int>::max()))
    return std::unexpected(std::string("too many entries in GIT_CONFIG_COUNT"));
  // Reads pairs 0 to count-1, and each needs both variables. A count of 2 reads GIT_CONFIG_KEY_0,
  // GIT_CONFIG_VALUE_0, GIT_CONFIG_KEY_1 and GIT_CONFIG_VALUE_1.
  for (unsigned long i = 0; i < count; ++i) {
    const std::string key_name = "GIT_CONFIG_KEY_" + std::to_string(i);
    const std::string value_name = "GIT_CONFIG_VALUE_" + std::to_string(i);
    const char* key = env(key_name.c_str());
    if (key == nullptr) return std::unexpected("missing config key " + key_name);
    const char* value = env(value_name.c_str());
    if (value == nullptr) return std::unexpected("missing config value " + value_name);
    if (auto added = add_pair(out, key, std::string(value)); !added) return added;
  }
  return {};
}

// ---- The command line's settings as one level of the library's configuration ----

// Immutable: every entry the library is given lives as long as the
// backend, which a snapshot copies.
struct SettingsBackend {
  // As the first member of the struct, its address is the struct's address, so settings_of and the
  // iterator can cast the library's pointer back.
  git_config_backend parent;  // first: the library sees this
  std::vector<ConfigSetting> settings;
  // Each entry's name and value are c_str pointers into settings, so settings must not change once
  // the entries exist.
  std::vector<git_config_entry> entries;  // one per setting, pointing into it
};

SettingsBackend* settings_of(git_config_backend* backend) {
  return reinterpret_cast<SettingsBackend*>(backend);
}

// The entries belong to the backend, so the library freeing an entry does nothing.
void keep_entry(git_config_entry*) {}

// Every set, delete, lock and unlock fails with this library error.
int refuse_change() {
  git_error_set_str(GIT_ERROR_CONFIG, "the command line's settings cannot be changed");
  return -1;
}

struct SettingsIterator {
  git_config_iterator parent;  // first
  const SettingsBackend* backend = nullptr;
  std::size_t next = 0;
};

void set_level(SettingsBackend& backend, git_config_level_t level) {
  for (git_config_entry& entry : backend.entries) entry.level = level;
}

git_config_backend* new_backend(const std::vector<ConfigSetting>& settings, git_config_level_t level,
                                bool readonly) {
  // With nothrow, a failed allocation returns nullptr here instead of throwing.
  auto* backend = new (std::nothrow) SettingsBackend;
  if (backend == nullptr) return nullptr;
  git_config_init_backend(&backend->parent, GIT_CONFIG_BACKEND_VERSION);
  // The entries are built from this copy, not from the caller's vector.
  backend->settings = settings;
  for (const ConfigSetting& setting : backend->settings)
    backend->entries.push_back({setting.name.c_str(), setting.value ? setting.value->c_str() : nullptr, 0,
                                level, keep_entry, nullptr});
  backend->parent.readonly = readonly ? 1 : 0;
  // The library passes the level the backend was added at, and every entry takes that level.
  backend->parent.open = [](git_config_backend* b, git_config_level_t at, const git_repository*) {
    set_level(*settings_of(b), at);
    return 0;
  };
  backend->parent.get = [](git_config_backend* b, const char* key, git_config_entry** out) {
    SettingsBackend* self = settings_of(b);
    // The last one given wins, as in a file.
    for (std::size_t i = self->settings.size(); i-- > 0;) {
      if (self->settings[i].name != key) continue;
      *out = &self->entries[i];
      return 0;
    }
    return static_cast<int>(GIT_ENOTFOUND);
  };
  backend->parent.set = [](git_config_backend*, const char*, const char*) { return refuse_change(); };
  backend->parent.set_multivar = [](git_config_backend*, const char*, const char*, const char*) {
    return refuse_change();
  };
  backend->parent.del = [](git_config_backend*, const char*) { return refuse_change(); };
  backend->parent.del_multivar = [](git_config_backend*, const char*, const char*) {
    return refuse_change();
  };
  backend->parent.lock = [](git_config_backend*) { return refuse_change(); };
  backend->parent.unlock = [](git_config_backend*, int) { return refuse_change(); };
  // Hands out the entries in the order given, then GIT_ITEROVER. The iterator holds only the index
  // of the next entry.
  backend->parent.iterator = [](git_config_iterator** out, git_config_backend* b) {
    auto* it = new (std::nothrow) SettingsIterator;
    if (it == nullptr) return -1;
    it->parent.backend = b;
    it->parent.flags = 0;
    it->backend = settings_of(b);
    it->parent.next = [](git_config_entry** entry, git_config_iterator* raw) {
      auto* self = reinterpret_cast<SettingsIterator*>(raw);
      auto& entries = const_cast<SettingsBackend*>(self->backend)->entries;
      if (self->next >= entries.size()) return static_cast<int>(GIT_ITEROVER);
      *entry = &entries[self->next++];
      return 0;
    };
    it->parent.free = [](git_config_iterator* raw) { delete reinterpret_cast<SettingsIterator*>(raw); };
    *out = &it->parent;
    return 0;
  };
  // Returns a new read-only backend with its own copy of the settings at the current level. With
  // no entries that level cannot be read back, so the application level is used.
  backend->parent.snapshot = [](git_config_backend** out, git_config_backend* b) {
    const SettingsBackend* self = settings_of(b);
    const git_config_level_t at = self->entries.empty() ? GIT_CONFIG_LEVEL_APP : self->entries.front().level;
    *out = new_backend(self->settings, at, true);
    return *out == nullptr ? -1 : 0;
  };
  backend->parent.free = [](git_config_backend* b) { delete settings_of(b); };
  return &backend->parent;
}

// Any of these variables being set, even to an empty value, makes read_configuration_as_git build
// its own configuration.
bool environment_configures_git() {
  for (const char* name : {"GIT_CONFIG_SYSTEM", "GIT_CONFIG_NOSYSTEM", "GIT_CONFIG_GLOBAL",
                           "GIT_CONFIG_COUNT", "GIT_CONFIG_PARAMETERS"})
    if (env(name) != nullptr) return true;
  return false;
}

// A file the library would find by its own search, else nothing.
std::string found(int (*find)(git_buf*)) {
  // A failed search gives an empty path, which add treats as no file at that level, and its
  // library error is cleared.
  GitBuf path;
  if (find(&path.buf) != 0) {
    git_error_clear();
    return {};
  }
  return std::string(path.view());
}

}  // namespace

std::expected<std::vector<ConfigSetting>, std::string> command_line_settings() {
  std::vector<ConfigSetting> settings;
  // GIT_CONFIG_COUNT's pairs come before GIT_CONFIG_PARAMETERS's, so a key given in both resolves
  // to the GIT_CONFIG_PARAMETERS value.
  if (const char* count = env("GIT_CONFIG_COUNT"))
    if (auto read = parse_count(settings, count); !read) return std::unexpected(read.error());
  if (const char* parameters = env("GIT_CONFIG_PARAMETERS"))
    if (auto read = parse_parameters(settings, parameters); !read) return std::unexpected(read.error());
  return settings;
}

std::expected<void, std::string> read_configuration_as_git(git_repository* repo) {
  // The settings are parsed before anything is built, so a malformed variable fails the whole call
  // and leaves the repository's configuration as it was.
  if (!environment_configures_git()) return {};
  auto settings = command_line_settings();
  if (!settings) return std::unexpected(settings.error());
  git_config* raw = nullptr;
  if (git_config_new(&raw) != 0) return git_failure();
  const ConfigPtr config(raw);
  auto add = [&](const std::string& path, git_config_level_t level) {
    return path.empty() || git_config_add_file_ondisk(config.get(), path.c_str(), level, repo, 0) == 0;
  };
  // The system level is skipped when GIT_CONFIG_NOSYSTEM is true. Otherwise GIT_CONFIG_SYSTEM
  // names the file, or else the library's search finds it.
  if (!env_true("GIT_CONFIG_NOSYSTEM")) {
    const char* system = env("GIT_CONFIG_SYSTEM");
    if (!add(system != nullptr ? std::string(system) : found(git_config_find_system),
             GIT_CONFIG_LEVEL_SYSTEM))
      return git_failure();
  }
  // GIT_CONFIG_GLOBAL replaces both the XDG file and the global file. Without it, both are
  // searched for, and the XDG file is added first.
  if (const char* global = env("GIT_CONFIG_GLOBAL")) {
    if (!add(global, GIT_CONFIG_LEVEL_GLOBAL)) return git_failure();
  } else if (!add(found(git_config_find_xdg), GIT_CONFIG_LEVEL_XDG) ||
             !add(found(git_config_find_global), GIT_CONFIG_LEVEL_GLOBAL)) {
    return git_failure();
  }
  GitBuf local;
  if (git_repository_item_path(&local.buf, repo, GIT_REPOSITORY_ITEM_CONFIG) != 0) return git_failure();
  if (!add(std::string(local.view()), GIT_CONFIG_LEVEL_LOCAL)) return git_failure();
  // Added last, at the application level above every file, so the command line's settings override
  // the files.
  if (!settings->empty()) {
    git_config_backend* backend = new_backend(*settings, GIT_CONFIG_LEVEL_APP, false);
    if (backend == nullptr) return std::unexpected(std::string("out of memory"));
    if (git_config_add_backend(config.get(), backend, GIT_CONFIG_LEVEL_APP, repo, 0) != 0) {
      // If adding fails, the backend is freed here.
      backend->free(backend);
      return git_failure();
    }
  }
  if (git_repository_set_config(repo, config.get()) != 0) return git_failure();
  return {};
}

}  // namespace repo
