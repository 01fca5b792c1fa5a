// The code field: byte-exact text, its styles, and the scroll bars of a Windows edit control.
#include "platform/linux/code_editor.h"

#include <FL/Fl.H>
#include <FL/Fl_Scrollbar.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cstdlib>

#include "platform/linux/code_field_text.h"

namespace {

// A text range copied out of a buffer, freed with it.
struct BufferText {
  explicit BufferText(char* copied) : text(copied) {}
  ~BufferText() { std::free(text); }
  BufferText(const BufferText&) = delete;
  BufferText& operator=(const BufferText&) = delete;
  std::string_view view() const { return text; }
  char* text;
};

bool isContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

CodeEditor::CodeEditor(int x, int y, int w, int h) : Fl_Text_Editor(x, y, w, h) {
  // Before the display's own: the styles are in step with the text when it lays lines out.
  text.add_modify_callback(onModified, this);
  buffer(&text);
  useFonts(FL_HELVETICA, FL_NORMAL_SIZE, FL_HELVETICA);
}

CodeEditor::~CodeEditor() {
  text.remove_modify_callback(onModified, this);
}

void CodeEditor::useFonts(Fl_Font face, int size, Fl_Font markFace) {
  textfont(face);
  textsize(size);
  styleTable_[0] = {FL_FOREGROUND_COLOR, face, size, 0};
  styleTable_[1] = {FL_DARK_BLUE, markFace, size, 0};
  styleTable_[2] = {FL_DARK_RED, face, size, 0};
  highlight_data(&styles, styleTable_.data(), static_cast<int>(styleTable_.size()), kStyleText,
                 nullptr, nullptr);
}

void CodeEditor::setBytes(std::string_view bytes) {
  text.text(codeBytesToEditorText(bytes).c_str());
  changedFrom_ = changedTo_ = -1;
  insert_position(0);
  show_insert_position();
}

std::string CodeEditor::bytes() const {
  BufferText all(text.text());
  return editorTextToCodeBytes(all.view());
}

void CodeEditor::onModified(int position, int inserted, int deleted, int, const char*, void* data) {
  auto* editor = static_cast<CodeEditor*>(data);
  if (inserted == 0 && deleted == 0) return;
  if (deleted > 0) editor->styles.remove(position, position + deleted);
  if (inserted > 0) {
    BufferText added(editor->text.text_range(position, position + inserted));
    editor->styles.insert(position, editorTextStyles(added.view()).c_str());
  }
  if (editor->changedFrom_ < 0) {
    editor->changedFrom_ = position;
    editor->changedTo_ = position + inserted;
  } else {
    editor->changedFrom_ = std::min(editor->changedFrom_, position);
    editor->changedTo_ = std::max(editor->changedTo_ - deleted, position) + inserted;
  }
}

void CodeEditor::showWhatTheBytesAre() {
  if (changedFrom_ < 0) return;
  const int length = text.length();
  int from = text.line_start(std::clamp(changedFrom_, 0, length));
  int to = text.line_end(std::clamp(changedTo_, from, length));
  if (to < length) ++to;  // the line break, with which a CR before it goes
  changedFrom_ = changedTo_ = -1;

  BufferText range(text.text_range(from, to));
  const std::string_view old = range.view();
  const std::string shown = codeBytesToEditorText(editorTextToCodeBytes(old));
  if (shown == old) return;

  // Only the part that differs is replaced, cut at whole characters.
  std::size_t prefix = 0;
  while (prefix < old.size() && prefix < shown.size() && old[prefix] == shown[prefix]) ++prefix;
  while (prefix > 0 && prefix < old.size() && isContinuationByte(old[prefix])) --prefix;
  std::size_t suffix = 0;
  while (suffix < old.size() - prefix && suffix < shown.size() - prefix &&
         old[old.size() - 1 - suffix] == shown[shown.size() - 1 - suffix]) {
    ++suffix;
  }
  while (suffix > 0 && isContinuationByte(old[old.size() - suffix])) --suffix;

  const int start = from + static_cast<int>(prefix);
  const int oldEnd = to - static_cast<int>(suffix);
  const std::string middle = shown.substr(prefix, shown.size() - prefix - suffix);
  int cursor = insert_position();
  if (cursor >= oldEnd) {
    cursor += static_cast<int>(middle.size()) - (oldEnd - start);
  } else if (cursor > start) {
    cursor = start + static_cast<int>(middle.size());
  }
  text.replace(start, oldEnd, middle.c_str());
  changedFrom_ = changedTo_ = -1;
  insert_position(cursor);
}

int CodeEditor::handle(int event) {
  if (event == FL_KEYBOARD || event == FL_SHORTCUT) {
    int key = Fl::event_key();
    if (key == FL_Escape) return 0;
    if (key == FL_Tab && !Fl::event_state(FL_CTRL)) return 0;
  }
  int taken = Fl_Text_Editor::handle(event);
  showWhatTheBytesAre();
  return taken;
}

void CodeEditor::resize(int x, int y, int w, int h) {
  Fl_Text_Editor::resize(x, y, w, h);
  keepScrollBars();
}

void CodeEditor::draw() {
  // The editor lays itself out again as lines come and go; put the bars back first.
  if (mHScrollBar->visible() || !mVScrollBar->visible()) {
    Fl_Text_Editor::resize(x(), y(), w(), h());
    keepScrollBars();
    damage(FL_DAMAGE_ALL);
  }
  Fl_Text_Editor::draw();
  // Below the last line the editor drew (it counts its lines as if the bar across were
  // there), the field's own background.
  int stripTop = std::min(text_area.y + mNVisibleLines * mMaxsize, text_area.y + text_area.h);
  int stripBottom = y() + h() - Fl::box_dy(box());
  if (stripBottom > stripTop) {
    fl_color(color());
    fl_rectf(x() + Fl::box_dx(box()), stripTop, mVScrollBar->x() - x() - Fl::box_dx(box()),
             stripBottom - stripTop);
  }
}

void CodeEditor::keepScrollBars() {
  const int bar = scrollbar_width();
  if (mHScrollBar->visible()) {
    mHScrollBar->hide();
    text_area.h += bar;
  }
  if (mVScrollBar->visible()) {
    mVScrollBar->activate();
  } else {
    // Nothing to scroll: the bar stays, greyed, as a WS_VSCROLL edit control shows it.
    text_area.w -= bar;
    mVScrollBar->show();
    mVScrollBar->deactivate();
  }
  mVScrollBar->resize(x() + w() - Fl::box_dx(box()) - bar, y() + Fl::box_dy(box()), bar,
                      h() - Fl::box_dh(box()));
}
