#pragma once
// Line endings as git converts them between the work tree and the index
// (core.autocrlf, core.eol and the text, eol and crlf attributes): what a
// path's settings make of them, and the conversions themselves, on bytes.

#include <cstdint>
#include <string>
#include <string_view>

struct git_repository;

namespace repo {

// What git does with a path's line endings.
enum class CrlfAction : std::uint8_t {
  None,      // nothing: -text, binary, or no setting at all
  TextLf,    // text: CRLF becomes LF on the way in, LF stays LF on the way out
  TextCrlf,  // text: CRLF becomes LF on the way in, LF becomes CRLF on the way out
  AutoLf,    // the same for what looks like text (text=auto, core.autocrlf=input)
  AutoCrlf,  // the same, CRLF out (core.autocrlf=true)
};

// The repository's core.autocrlf and core.eol, read once for many paths.
struct EolSettings {
  enum class AutoCrlf : std::uint8_t { False, True, Input } autocrlf = AutoCrlf::False;
  bool text_out_crlf = false;  // text is written out with CRLF where nothing more particular says
};

EolSettings eol_settings(git_repository* repo);

// The path's action, from its attributes (read as git apply and git add
// read them: the work tree's files first, then the index's) and the
// repository's settings.
CrlfAction crlf_action_of(git_repository* repo, const EolSettings& settings, const std::string& path);
CrlfAction crlf_action_of(git_repository* repo, const std::string& path);

// Whether the action converts only what looks like text (text=auto,
// core.autocrlf): git then leaves a file alone whose index copy keeps CRLFs.
bool is_guessed(CrlfAction action);

// Whether git takes a work-tree copy in otherwise than the library, beside
// the index's copy of it: for a text whose line endings are guessed at, git
// keeps the copy's CRLFs only when the index's copy holds a CRLF and does
// not look binary (a lone CR makes it look binary), where the library keeps
// them whenever the index's copy holds any CR.
bool git_takes_otherwise(CrlfAction action, std::string_view index_bytes);

// The bytes as git takes them in when it does not look at what the index
// holds (git apply does not): CRLF becomes LF where the action converts; a
// text guessed at is left alone when it looks binary, a lone CR included.
std::string crlf_to_git(std::string_view bytes, CrlfAction action);

// The bytes as git writes them out: each LF without a CR before it becomes
// CRLF where the action says so; a text guessed at is left alone when it
// already holds a CR or looks binary.
std::string crlf_to_worktree(std::string_view bytes, CrlfAction action);

}  // namespace repo
