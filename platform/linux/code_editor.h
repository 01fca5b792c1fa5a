// The multi-line code field. It holds the dialog's bytes exactly (code_field_text.h says how
// they are shown), keeps what it shows equal to the bytes it will give back while the user
// edits, and has the scroll bars of an edit control with WS_VSCROLL and ES_AUTOHSCROLL only.
#pragma once

#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Editor.H>

#include <array>
#include <string>
#include <string_view>

// Constructed before the editor and destroyed after it: the editor's base class still
// unhooks itself from the text buffer when it goes.
struct CodeEditorBuffers {
  Fl_Text_Buffer text;
  Fl_Text_Buffer styles;
};

class CodeEditor : private CodeEditorBuffers, public Fl_Text_Editor {
 public:
  CodeEditor(int x, int y, int w, int h);
  ~CodeEditor() override;
  CodeEditor(const CodeEditor&) = delete;
  CodeEditor& operator=(const CodeEditor&) = delete;

  // The text's face and size; marks are drawn in markFace, which has their glyphs.
  void useFonts(Fl_Font face, int size, Fl_Font markFace);

  // Shows bytes with the cursor at the start.
  void setBytes(std::string_view bytes);
  std::string bytes() const;

  // Enter inserts a line break (the editor's own binding: CR LF); Tab and Esc belong to the
  // dialog.
  int handle(int event) override;
  void resize(int x, int y, int w, int h) override;
  void draw() override;

 private:
  static void onModified(int position, int inserted, int deleted, int restyled,
                         const char* deletedText, void* editor);
  // After an edit, the lines it touched are shown again as the bytes they now stand for:
  // a CR mark that came to stand before an LF mark is a line break, a raw byte that came to
  // stand before its trail byte is the character, a character that has no CP932 code is "?".
  void showWhatTheBytesAre();
  void keepScrollBars();

  std::array<Style_Table_Entry, 3> styleTable_{};
  int changedFrom_ = -1;  // the text touched since the last showWhatTheBytesAre
  int changedTo_ = -1;
};
