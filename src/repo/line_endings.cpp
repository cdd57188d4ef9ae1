/*
 * Mirrors git's line-ending rules so that the program can tell where git and the library convert
 * differently. crlf_action_of folds the text, crlf and eol attributes together with the
 * EolSettings from eol_settings into one CrlfAction. gather_stats counts line endings and byte
 * classes, and looks_binary judges those counts. git_takes_otherwise, crlf_to_git and
 * crlf_to_worktree use the counts to decide whether to rewrite bytes, and how.
 */
#include "repo/line_endings.hpp"

#include "repo/git_handle.hpp"

namespace repo {
namespace {

// What git counts in a text before it converts it.
struct TextStats {
  // Counts a CR that is not followed by an LF; the LF of a CRLF pair goes into crlf and never into
  // lone_lf.
  std::size_t lone_cr = 0;
  std::size_t lone_lf = 0;
  std::size_t crlf = 0;
  std::size_t nul = 0;
  std::size_t printable = 0;
  std::size_t nonprintable = 0;
};

TextStats gather_stats(std::string_view text) {
  TextStats stats;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\r') {
      // A CR followed by an LF counts once as crlf and skips the LF, so "a\r\nb\n" gives crlf 1
      // and lone_lf 1.
      if (i + 1 < text.size() && text[i + 1] == '\n') {
        ++stats.crlf;
        ++i;
      } else {
        ++stats.lone_cr;
      }
    } else if (c == '\n') {
      ++stats.lone_lf;
    } else if (c == 127) {
      ++stats.nonprintable;
    } else if (c < 32) {
      // Backspace, tab, escape and form feed count as printable; NUL counts both as nul and as
      // nonprintable; every other control byte counts as nonprintable.
      switch (c) {
        case '\b':
        case '\t':
        case '\033':
        case '\014':
          ++stats.printable;
          break;
        case 0:
          ++stats.nul;
          ++stats.nonprintable;
          break;
        default:
          ++stats.nonprintable;
      }
    } else {
      // Every byte from 32 up, except DEL, counts as printable, bytes 128 and above included.
      ++stats.printable;
    }
  }
  // A DOS end-of-file mark at the very end is no sign of a binary file.
  if (!text.empty() && text.back() == '\032' && stats.nonprintable > 0) --stats.nonprintable;
  return stats;
}

bool looks_binary(const TextStats& stats) {
  // A lone CR or a NUL makes the text binary outright; otherwise it is binary when nonprintable
  // exceeds printable divided by 128, so with 256 printable bytes, 3 nonprintable bytes make it
  // binary and 2 do not.
  return stats.lone_cr > 0 || stats.nul > 0 || (stats.printable >> 7) < stats.nonprintable;
}

// A text, crlf or eol attribute as git reads it.
enum class Setting { Unset, True, False, Auto, Input, Lf, Crlf, Other };

// A null value, meaning no attribute, comes back from git_attr_value as unspecified and gives
// Unset.
Setting setting_of(const char* value) {
  switch (git_attr_value(value)) {
    case GIT_ATTR_VALUE_TRUE:
      return Setting::True;
    case GIT_ATTR_VALUE_FALSE:
      return Setting::False;
    case GIT_ATTR_VALUE_UNSPECIFIED:
      return Setting::Unset;
    case GIT_ATTR_VALUE_STRING:
      break;
  }
  // Only string values get this far; an unknown string gives Other.
  const std::string_view text(value);
  if (text == "auto") return Setting::Auto;
  if (text == "input") return Setting::Input;
  if (text == "lf") return Setting::Lf;
  if (text == "crlf") return Setting::Crlf;
  return Setting::Other;
}

using AutoCrlf = EolSettings::AutoCrlf;

AutoCrlf autocrlf_of(git_config* config) {
  const char* value = nullptr;
  // When there is no configuration or no core.autocrlf, it counts as false.
  if (config == nullptr || git_config_get_string(&value, config, "core.autocrlf") != 0) {
    git_error_clear();
    return AutoCrlf::False;
  }
  // "input" is tested first; any other value is read as a boolean.
  if (std::string_view(value) == "input") return AutoCrlf::Input;
  return config_true(config, "core.autocrlf") ? AutoCrlf::True : AutoCrlf::False;
}

}  // namespace

EolSettings eol_settings(git_repository* repo) {
  const ConfigPtr config = config_snapshot(repo);
  EolSettings settings;
  settings.autocrlf = autocrlf_of(config.get());
  // When core.autocrlf is on, it alone decides the output ending and core.eol is not read.
  if (settings.autocrlf != AutoCrlf::False) {
    settings.text_out_crlf = settings.autocrlf == AutoCrlf::True;
    return settings;
  }
  const char* value = nullptr;
  // Only core.eol=crlf turns CRLF output on; any other value, or none, leaves LF.
  if (config && git_config_get_string(&value, config.get(), "core.eol") == 0)
    settings.text_out_crlf = std::string_view(value) == "crlf";
  else
    git_error_clear();
  return settings;
}

CrlfAction crlf_action_of(git_repository* repo, const EolSettings& settings, const std::string& path) {
  const char* names[] = {"text", "crlf", "eol"};
  const char* values[3] = {nullptr, nullptr, nullptr};
  // When the lookup fails, every attribute is treated as unspecified.
  if (git_attr_get_many(values, repo, GIT_ATTR_CHECK_FILE_THEN_INDEX, path.c_str(), 3, names) != 0) {
    git_error_clear();
    values[0] = values[1] = values[2] = nullptr;
  }
  Setting text = setting_of(values[0]);
  // The older crlf attribute is used when text is unset or holds an unknown value, so text unset
  // with crlf=input gives Input.
  if (text == Setting::Unset || text == Setting::Other) text = setting_of(values[1]);
  if (text == Setting::Other) text = Setting::Unset;
  if (text == Setting::False) return CrlfAction::None;
  const Setting eol = setting_of(values[2]);
  if (text == Setting::Auto) {
    if (eol == Setting::Lf) return CrlfAction::AutoLf;
    if (eol == Setting::Crlf) return CrlfAction::AutoCrlf;
    return settings.text_out_crlf ? CrlfAction::AutoCrlf : CrlfAction::AutoLf;
  }
  // An eol attribute makes the path text even when text is unset: eol=crlf with no text attribute
  // gives TextCrlf.
  if (eol == Setting::Lf) return CrlfAction::TextLf;
  if (eol == Setting::Crlf) return CrlfAction::TextCrlf;
  if (text == Setting::Input) return CrlfAction::TextLf;
  if (text == Setting::True) return settings.text_out_crlf ? CrlfAction::TextCrlf : CrlfAction::TextLf;
  // With no attribute deciding, core.autocrlf does: true gives AutoCrlf, input gives AutoLf, and
  // false gives None.
  switch (settings.autocrlf) {
    case AutoCrlf::True:
      return CrlfAction::AutoCrlf;
    case AutoCrlf::Input:
      return CrlfAction::AutoLf;
    case AutoCrlf::False:
      break;
  }
  return CrlfAction::None;
}

CrlfAction crlf_action_of(git_repository* repo, const std::string& path) {
  return crlf_action_of(repo, eol_settings(repo), path);
}

bool is_guessed(CrlfAction action) { return action == CrlfAction::AutoLf || action == CrlfAction::AutoCrlf; }

bool git_takes_otherwise(CrlfAction action, std::string_view index_bytes) {
  // When the index copy holds no CR, git and the library agree.
  if (!is_guessed(action) || index_bytes.find('\r') == std::string_view::npos) return false;
  const TextStats stats = gather_stats(index_bytes);
  // An index copy of "a\rb\n" has lone_cr 1 and crlf 0, so git takes the work-tree copy otherwise
  // than the library.
  return stats.crlf == 0 || looks_binary(stats);
}

std::string crlf_to_git(std::string_view bytes, CrlfAction action) {
  if (action == CrlfAction::None || bytes.empty()) return std::string(bytes);
  const TextStats stats = gather_stats(bytes);
  // Bytes with no CRLF are returned unchanged, and so is a text guessed at that looks binary.
  if (stats.crlf == 0 || (is_guessed(action) && looks_binary(stats))) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // A guessed text holds no lone CR, so every CR goes.
    if (bytes[i] == '\r' && (is_guessed(action) || (i + 1 < bytes.size() && bytes[i + 1] == '\n'))) continue;
    out += bytes[i];
  }
  return out;
}

std::string crlf_to_worktree(std::string_view bytes, CrlfAction action) {
  if (bytes.empty() || (action != CrlfAction::TextCrlf && action != CrlfAction::AutoCrlf))
    return std::string(bytes);
  const TextStats stats = gather_stats(bytes);
  if (stats.lone_lf == 0) return std::string(bytes);
  if (is_guessed(action) && (stats.lone_cr > 0 || stats.crlf > 0 || looks_binary(stats)))
    return std::string(bytes);
  std::string out;
  // One extra byte is reserved for each LF that gains a CR.
  out.reserve(bytes.size() + stats.lone_lf);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // "a\nb\r\n" becomes "a\r\nb\r\n": only an LF without a CR before it gains one.
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) out += '\r';
    out += bytes[i];
  }
  return out;
}

}  // namespace repo
