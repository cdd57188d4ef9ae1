#include "action/commit_flow.hpp"

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "action/commit_aids.hpp"
#include "action/commit_message.hpp"
#include "action/commit_view_lists.hpp"
#include "action/editor.hpp"
#include "repo/git_cli.hpp"
#include "repo/message_encoding.hpp"
#include "utils/temp_file.hpp"
#include "utils/text.hpp"
#include "viewport/staging_geometry.hpp"

namespace action {
namespace {

// What the editor failed with: the status text, and what becomes of the
// message kept from a failed commit: dropped, replaced by the text the
// editor left (when `unsent` holds one), or kept as it was.
struct EditFailure {
  std::string status;
  bool drop_unsent = false;
  std::string unsent = {};
};

// The message the editor left, cleaned; the status text when there is none
// to commit. The text is taken in the repository's encoding: any bytes
// where that is not UTF-8, as git takes them.
std::expected<std::string, EditFailure> edit_message(const repo::Repo& repo, tui::Terminal& terminal,
                                                     const std::string& dir,
                                                     const utils::PrivateTempFile& message_file, char comment,
                                                     const std::string& encoding) {
  const std::string editor = editor_program(repo);
  std::vector<std::string> args{message_file.path()};
  // Lives until the editor has ended.
  std::optional<utils::PrivateTempFile> aids;
  if (is_neovim(editor)) {
    if (auto written = utils::PrivateTempFile::create(dir, "tarnwick_commit_aids", ".lua",
                                                      commit_aids_script(comment))) {
      if (auto command = luafile_command(written->path())) {
        aids = std::move(*written);
        args.insert(args.end(), {"-c", std::move(*command)});
      }
    }
  }

  auto ran = run_with_terminal(terminal, editor_command(editor, args));
  if (!ran) return std::unexpected(EditFailure{"failed to run editor: " + ran.error()});
  if (!ran->success()) return std::unexpected(EditFailure{"editor exited with error"});

  auto text = message_file.read();
  if (!text) return std::unexpected(EditFailure{"failed to read message: " + text.error()});
  const bool utf8 = repo::names_utf8(encoding);
  std::string message = clean_commit_message(*text, comment, utf8);
  // Refused, the text is kept for the next try all the same.
  if (utf8 && !utils::is_valid_utf8(*text))
    return std::unexpected(EditFailure{"failed to read message: file is not valid UTF-8", false, message});
  // Emptied on purpose: the next commit starts afresh.
  if (message.empty()) return std::unexpected(EditFailure{"commit aborted: empty message", true});
  return message;
}

// What the editor opens, and the character that begins its comment lines:
// the message of a commit that failed, to try again without typing it anew;
// otherwise the guidance, under HEAD's message when amending, else under the
// message git prepared for the commit that ends a stopped merge, cherry-pick
// or revert, as git commit offers it.
struct StartingFile {
  std::string content;
  char comment = '#';
};

std::expected<StartingFile, std::string> starting_file(const state::State& state, const repo::Repo& repo,
                                                       bool amend, const std::string& encoding) {
  const std::optional<std::string> previous = state.unsent_commit_message ? state.unsent_commit_message
                                              : amend                     ? repo.head_message()
                                                                          : repo.prepared_commit_message();
  // As git chooses it, from the text the message starts from.
  const std::optional<char> comment = comment_char_for(repo.comment_char_setting(), previous.value_or(""));
  if (!comment)
    return std::unexpected(
        "unable to select a comment character that is not used in the current commit message");
  // Kept cleaned, it already ends as a message does.
  if (state.unsent_commit_message) return StartingFile{*state.unsent_commit_message, *comment};
  return StartingFile{commit_message_file_content(previous, *comment, encoding), *comment};
}

// Commits with git where it has hooks to run or a commit to sign, which the
// library would skip, and where the commit ends a stopped merge,
// cherry-pick or revert: git keeps the picked commit's author and clears
// the operation's state as its own commands expect. Otherwise with the
// library. Either way the new commit, read back.
Waited<std::expected<repo::Oid, std::string>> make_commit(const repo::Repo& repo, const std::string& dir,
                                                          const std::string& message, bool amend,
                                                          const std::optional<repo::Oid>& head_before,
                                                          RunWait& wait) {
  using Made = Waited<std::expected<repo::Oid, std::string>>;
  if (repo.commit_needs_git() || (!amend && repo.commit_ends_operation())) {
    auto file = utils::PrivateTempFile::create(dir, "tarnwick_commit_msg", ".txt", message);
    if (!file) return Made{std::unexpected(file.error())};
    auto ran = wait_for(wait, "git commit", [&](std::stop_token stop) {
      return repo::commit_with_git(repo.git_place(), file->path(), amend, std::move(stop));
    });
    if (!ran.result) return Made{std::unexpected(std::move(ran.result.error())), ran.stopped};
    // An amend may rewrite HEAD's commit as it was, where nothing changed
    // within its second; a commit must move HEAD.
    return Made{repo.head_after_commit(amend ? std::nullopt : head_before), ran.stopped};
  }
  return Made{amend ? repo.amend_commit(message) : repo.commit(message)};
}

// Whether the commit may go ahead; otherwise the status says why. Asked
// afresh, not of the lists on screen: another git may have committed or
// taken the index meanwhile.
bool ready_to_commit(state::State& state, const repo::Repo& repo, bool amend, std::size_t preview_height) {
  // A commit of its own would record the patch git am stopped on under
  // another message and author, and leave git am stopped on it; git am
  // --continue records it as the patch says. An amend is the user's to
  // make, as git lets it be made.
  if (!amend && repo.am_in_progress()) {
    state.set_status("cannot commit during git am: stage, then run git am --continue");
    return false;
  }
  if (auto unlocked = repo.check_index_unlocked(); !unlocked) {
    state.set_status("commit failed: " + unlocked.error());
    return false;
  }
  auto staged = repo.has_staged_changes(amend);
  if (!staged) {
    state.set_status("commit failed: " + staged.error());
    return false;
  }
  if (!*staged) {
    // The lists on screen told otherwise: show what there is now.
    refresh_commit_view(state, repo, preview_height);
    state.set_status("nothing staged to commit");
    return false;
  }
  return true;
}

}  // namespace

void commit_with_editor(state::State& state, repo::Repo& repo, tui::Terminal& terminal, RunWait& wait,
                        bool amend) {
  if (!ready_to_commit(state, repo, amend, viewport::diff_viewport_height(terminal))) return;
  const std::string encoding = repo.commit_encoding();
  const auto start = starting_file(state, repo, amend, encoding);
  if (!start) {
    state.set_status("commit failed: " + start.error());
    return;
  }
  // The files get names no one else can have chosen, so nothing planted in
  // the shared directory is written through or run, and two instances keep
  // apart. Each is removed when this returns.
  const std::string dir = utils::temp_directory();
  auto message_file = utils::PrivateTempFile::create(dir, "tarnwick_commit_msg", ".md", start->content);
  if (!message_file) {
    state.set_status("failed to create temp file: " + message_file.error());
    return;
  }

  auto message = edit_message(repo, terminal, dir, *message_file, start->comment, encoding);
  if (!message) {
    if (message.error().drop_unsent) state.unsent_commit_message.reset();
    if (!message.error().unsent.empty()) state.unsent_commit_message = std::move(message.error().unsent);
    state.set_status(message.error().status);
    return;
  }
  // Kept for this run only: a hook or a lock may let the next try through.
  // Asked again after the editor: meanwhile another git may have committed
  // or unstaged what there was.
  if (!ready_to_commit(state, repo, amend, viewport::diff_viewport_height(terminal))) {
    state.unsent_commit_message = *message;
    return;
  }
  // The log then follows HEAD from the commit it stood on, if that was the
  // one selected.
  const std::optional<repo::Oid> head_before = repo.head_commit_id();
  const repo::Commit* selected = state::selected_commit(state, repo);
  const bool head_selected = selected && head_before && selected->id == *head_before;
  auto made = make_commit(repo, dir, *message, amend, head_before, wait);
  if (!made.result) {
    state.unsent_commit_message = *message;
    state.set_status(made.stopped ? "commit stopped" : "commit failed: " + made.result.error());
    return;
  }
  state.unsent_commit_message.reset();

  if (head_selected)
    state.reload_log_onto_commit(*made.result);
  else
    state.reload_log();
  if (state.commit_view) {
    // The amend is made: a later Esc has nothing to put back.
    state.commit_view->amending = false;
    state.commit_view->index_before_amend.reset();
  }
  // One load of the lists tells both what is left and whether the view stays.
  const bool loaded =
      state.commit_view && refresh_commit_view(state, repo, viewport::diff_viewport_height(terminal));
  if (loaded && state.commit_view && !state.commit_view->unstaged.empty()) {
    state.set_status(amend ? "amended successfully - more changes available"
                           : "committed successfully - more changes available");
  } else {
    state.commit_view.reset();
    state.set_status(amend ? "amended successfully" : "committed successfully");
  }
}

}  // namespace action
