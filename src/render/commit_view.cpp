/*
 * Draws the staging view: a diff preview above two fixed-height file-list panels, the unstaged (or
 * conflicted) files on the left and the staged (or resolved) ones on the right. render_commit_view
 * lays out the areas and draws each part, reusing render_file_list_panel for both lists. It draws
 * the toast and then the discard dialog last, so each lies over what came before.
 */
#include "render/commit_view.hpp"

#include <algorithm>

#include "render/details_diff_rows.hpp"
#include "render/diff_preview.hpp"
#include "render/status_message.hpp"
#include "tui/layout.hpp"
#include "tui/widgets.hpp"
#include "utils/text.hpp"
#include "viewport/staging_geometry.hpp"

namespace render {
namespace {

using tui::Color;
using tui::Line;
using tui::Span;
using tui::Style;

constexpr Style kHint{.fg = Color::DarkGray};
// What stands where the lists, or a file's hunks, are still being read.
constexpr std::string_view kLoading = "loading…";
// Rows taken by the panel strip below the preview, borders included; the preview gets whatever is
// left above it.
constexpr std::uint16_t kPanelsHeight = 8;
constexpr std::uint16_t kDialogHeight = 5;
// The dialog's widest; on narrow areas it shrinks to the area's width less four.
constexpr int kDialogWidth = 50;

// Untracked, renamed and type-changed files, like any value outside the listed cases, reach the
// trailing return and are white.
Color kind_colour(repo::ChangeKind kind) {
  switch (kind) {
    case repo::ChangeKind::Modified:
      return Color::Yellow;
    case repo::ChangeKind::Added:
      return Color::Green;
    case repo::ChangeKind::Deleted:
      return Color::Red;
    case repo::ChangeKind::Conflicted:
      return Color::Magenta;
    case repo::ChangeKind::Untracked:
    case repo::ChangeKind::Renamed:
    case repo::ChangeKind::TypeChange:
      break;
  }
  return Color::White;
}

// " Title (n) ", built by appending: gcc 12 misreads the chain of + here;
// " Title (…) " while the lists load.
std::string panel_title(std::string_view title, std::size_t count, bool loaded) {
  // For example "Unstaged" with 3 loaded files gives " Unstaged (3) ".
  std::string text(" ");
  text.append(title);
  text.append(" (");
  text.append(loaded ? std::to_string(count) : "…");
  text.append(") ");
  return text;
}

std::string counted(std::size_t n, std::string_view one, std::string_view many) {
  // Only exactly one takes the singular: 1 gives "1 conflict", while 0 and 2 give "0 conflicts"
  // and "2 conflicts".
  return n == 1 ? "1 " + std::string(one) : std::to_string(n) + " " + std::string(many);
}

// One row of a panel: the path in its kind's colour, then the conflicts,
// the resolved sections or the line counts.
tui::Row file_list_row(std::size_t index, const repo::WorktreeFile& file, std::size_t selected, bool focused,
                       const std::map<std::string, std::size_t>* resolved) {
  Style path_style{.fg = kind_colour(file.kind)};
  // The selected row is marked only in the focused panel, so the other panel's selection stays
  // unmarked.
  if (index == selected && focused) path_style.bg = Color::DarkGray;
  Line counts;
  // Zero when no map is passed (the left panel passes none) or the path has no entry, which sends
  // the row to the line counts.
  const auto resolved_count = [&]() -> std::size_t {
    if (resolved == nullptr) return 0;
    const auto it = resolved->find(file.path);
    return it == resolved->end() ? 0 : it->second;
  }();
  // Precedence: conflict sections, then nothing for an unread file, then resolved sections, then
  // the +/- counts. A conflicted file with no sections falls through to the later cases.
  if (file.kind == repo::ChangeKind::Conflicted && !file.conflict_sections.empty()) {
    counts = Line(
        Span(counted(file.conflict_sections.size(), "conflict", "conflicts"), Style{.fg = Color::Yellow}));
  } else if (file.unread) {
    // Not read yet: no counts rather than wrong ones.
  } else if (resolved_count > 0) {
    counts = Line(Span(counted(resolved_count, "resolved", "resolved"), Style{.fg = Color::Green}));
  } else {
    counts = Line({Span(signed_count('+', file.additions), Style{.fg = Color::Green}), Span(" "),
                   Span(signed_count('-', file.deletions), Style{.fg = Color::Red})});
  }
  return tui::Row{.cells = {Line(Span(utils::decode_lossy(file.path), path_style)), std::move(counts)}};
}

// The fresh message, or the git run a command waits on with how to stop it.
void render_toast(tui::Buffer& buffer, tui::Rect area, const state::State& state,
                  state::Clock::time_point now) {
  const state::StatusMessage* message = shown_status_message(state, now);
  // The toast sits on the area's second row, so an area under two rows shows none; the wait on a
  // git run takes precedence over any message.
  if ((message == nullptr && !state.waiting_on) || area.height < 2) return;
  const std::string text =
      state.waiting_on ? waiting_text(*state.waiting_on) + "  ctrl-c:stop" : one_row(message->text);
  // Width is the text's length plus four, and the toast is right-aligned one column short of the
  // edge: an 80-wide area and a 20-long text give width 24 at x 55. Text wider than the area gives
  // x 0, with the width clipped to the area.
  const int width = static_cast<int>(text.size()) + 4;
  const int x = std::max(0, std::max(0, int{area.width} - width) - 1);
  const tui::Rect toast =
      tui::Rect{static_cast<std::uint16_t>(area.x + x), static_cast<std::uint16_t>(area.y + 1),
                static_cast<std::uint16_t>(std::min(width, int{area.width} - x)), 1};
  // Exactly this style: the bold or underline of a key hint beneath must not show through.
  const Style style = Style::reset().with_fg(Color::Yellow).with_bg(Color::DarkGray);
  Line(Span(" " + text + " ", style)).render(toast, buffer);
}

struct DialogText {
  std::string_view title;
  std::string_view question;
};

// Each question's {} is replaced by the path in render_dialog; Hunk, and any value outside the
// listed cases, get the hunk text.
DialogText dialog_text(state::DiscardKind kind) {
  switch (kind) {
    case state::DiscardKind::FileChanges:
      return {" Discard Changes ", "Discard all changes to {}?"};
    case state::DiscardKind::UntrackedFile:
      return {" Delete File ", "Delete untracked file {}?"};
    case state::DiscardKind::Hunk:
      break;
  }
  return {" Discard Hunk ", "Discard this hunk from {}?"};
}

void render_dialog(tui::Buffer& buffer, tui::Rect area, const std::string& path, state::DiscardKind kind) {
  // Centred both ways: an 80 by 24 area gives w 50, x 15, y 9. The intersection clips the dialog
  // when the area has fewer than five rows.
  const int w = std::min(std::max(0, int{area.width} - 4), kDialogWidth);
  const int x = (int{area.width} - w) / 2;
  const int y = std::max(0, int{area.height} - kDialogHeight) / 2;
  const tui::Rect dialog =
      tui::Rect{static_cast<std::uint16_t>(area.x + x), static_cast<std::uint16_t>(area.y + y),
                static_cast<std::uint16_t>(w), kDialogHeight}
          .intersection(area);
  if (dialog.is_empty()) return;
  const DialogText text = dialog_text(kind);
  std::string question(text.question);
  // Every text from dialog_text holds one {}, which this find relies on.
  question.replace(question.find("{}"), 2, utils::decode_lossy(path));

  // Clearing first keeps the preview and panels beneath from showing through the dialog's blank
  // cells.
  tui::Clear{}.render(dialog, buffer);
  const tui::Block block{.borders = tui::Borders::ALL,
                         .border_style = Style{.fg = Color::Red},
                         .title_top = Line(Span(text.title))};
  block.render(dialog, buffer);
  const tui::Paragraph body(
      {Line(Span(question, Style{.fg = Color::White})), Line(),
       Line({Span("y", Style{.fg = Color::Green, .add_modifier = tui::Modifier::BOLD}), Span(" yes   "),
             Span("n", Style{.fg = Color::Red, .add_modifier = tui::Modifier::BOLD}), Span(" no")})},
      tui::Alignment::Center);
  body.render(block.inner(dialog), buffer);
}

std::string_view unstaged_hint(bool rebase) {
  // During a rebase the left panel holds conflicts, so the stage and discard keys give way to edit
  // and resolve.
  return rebase ? "o:edit  S:resolve  ^j/^k:file" : "s:stage  S:all  d:discard  D:discard all  ^j/^k:file";
}

std::string_view staged_title(const state::CommitViewState& view, bool rebase) {
  return rebase ? "Resolved" : view.amending ? "Amending HEAD" : "Staged";
}

std::string_view staged_hint(const state::CommitViewState& view, bool rebase) {
  // Continuing a rebase is offered only once no conflicts are left, and committing only when
  // something is staged.
  if (rebase) return view.unstaged.empty() ? "^j/^k:file  c:continue rebase" : "^j/^k:file";
  if (view.amending) return "u:unstage  U:all  c:amend  esc:cancel";
  return view.staged.empty() ? "u:unstage  U:all" : "u:unstage  U:all  c:commit";
}

}  // namespace

void render_file_list_panel(tui::Buffer& buffer, tui::Rect area, std::string_view title,
                            const std::vector<repo::WorktreeFile>& files, std::size_t selected,
                            std::size_t scroll, bool focused, std::optional<std::string_view> hint,
                            const std::map<std::string, std::size_t>* resolved, bool loaded) {
  if (area.is_empty()) return;
  const tui::Block block{.borders = tui::Borders::ALL,
                         .border_style = Style{.fg = focused ? Color::White : Color::DarkGray},
                         .title_top = Line(Span(panel_title(title, files.size(), loaded)))};
  block.render(area, buffer);
  const tui::Rect inside = block.inner(area);
  tui::Rect list = inside;
  if (hint) {
    const auto parts = tui::split_vertical(inside, {tui::Constraint::min(0), tui::Constraint::length(1)});
    list = parts[0];
    tui::Paragraph(Line(Span(*hint, kHint))).render(parts[1], buffer);
  }
  // An empty list reads "No files" once the lists are loaded, and the loading text before.
  if (files.empty()) {
    tui::Paragraph(Line(Span(loaded ? "No files" : kLoading, kHint))).render(list, buffer);
    return;
  }
  tui::Table table{.widths = {tui::Constraint::percentage(75), tui::Constraint::percentage(25)},
                   .column_spacing = 1};
  // A window top left past the end of a shrunken list shows no rows.
  for (std::size_t i = scroll; i < files.size() && i - scroll < list.height; ++i)
    table.rows.push_back(file_list_row(i, files[i], selected, focused, resolved));
  // At most list.height rows are drawn, starting at the scroll offset.
  table.render(list, buffer);
}

void render_commit_view(tui::Buffer& buffer, tui::Rect area, const state::CommitViewState& view,
                        const state::State& state, const repo::Repo& repo, state::Clock::time_point now) {
  // The preview takes the rows above the fixed panel strip, which is split into two equal halves.
  const auto split =
      tui::split_vertical(area, {tui::Constraint::min(0), tui::Constraint::length(kPanelsHeight)});
  const tui::Rect preview = split[0];
  const auto panels =
      tui::split_horizontal(split[1], {tui::Constraint::percentage(50), tui::Constraint::percentage(50)});
  const bool rebase = state.rebase_in_progress;

  std::string title = " No file selected ";
  // The bordered title names the previewed file; during a rebase it is marked as a conflict.
  if (view.selected_path) {
    // Appended in place: g++ 12 warns falsely of an overlap on " " + a temporary.
    title = " ";
    title += utils::decode_lossy(*view.selected_path);
    title += rebase ? " (rebase conflict) " : " ";
  }
  const tui::Block block{
      .borders = tui::Borders::ALL,
      .border_style = Style{.fg = rebase ? Color::Yellow : Color::White},
      .title_top = Line(Span(std::move(title))),
      .title_bottom = Line(Span(rebase ? " esc:abort rebase  o:open file  j/k:scroll  ^d/^u:½page "
                                       : " tab:back  o:open file  j/k:scroll  ^d/^u:½page ",
                                kHint))};
  // The border is skipped on an empty preview area, but inner is still computed and passed on.
  if (!preview.is_empty()) block.render(preview, buffer);
  const tui::Rect inner = block.inner(preview);
  // Until the lists are loaded only the loading text shows. After that, viewport::shown_file picks
  // the file to preview, and the conflict context comes from the view when set, else from the
  // repository on each frame.
  if (!view.loaded)
    tui::Paragraph(Line(Span(kLoading, kHint))).render(inner, buffer);
  else if (const auto shown = viewport::shown_file(view))
    render_diff_preview(buffer, inner, *shown->file, shown->from_unstaged,
                        view.conflict_context ? *view.conflict_context : repo.detect_conflict_context(),
                        view);
  else
    tui::Paragraph(Line(Span("Select a file from the lists below to view its diff", kHint)))
        .render(inner, buffer);

  // The left panel has focus whenever the right does not; only the right panel gets the
  // resolved-section counts.
  render_file_list_panel(buffer, panels[0], rebase ? "Conflicts" : "Unstaged", view.unstaged,
                         view.unstaged_index, view.unstaged_list_scroll, !view.staged_focus,
                         unstaged_hint(rebase), nullptr, view.loaded);
  render_file_list_panel(buffer, panels[1], staged_title(view, rebase), view.staged, view.staged_index,
                         view.staged_list_scroll, view.staged_focus, staged_hint(view, rebase),
                         &view.resolved_sections, view.loaded);

  // Drawn after the preview and panels so the toast overlays them.
  render_toast(buffer, area, state, now);
  // pending_discard pairs the path with the kind of discard. The dialog is drawn last, over the
  // toast, while it waits for y or n.
  if (state.pending_discard)
    render_dialog(buffer, area, state.pending_discard->first, state.pending_discard->second);
}

}  // namespace render
