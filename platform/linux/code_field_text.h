// The code field's bytes and the UTF-8 text the editor shows for them. The bytes are code
// page 932 text with CR LF line breaks as the dialog keeps it; any byte string comes back
// unchanged from the editor's text made of it:
//   CR LF                                  -> the editor's line break (LF)
//   a CR or an LF alone                    -> the mark U+240D or U+240A on the same line
//   a CP932 character that survives the
//   CP932 -> UTF-8 -> CP932 trip unchanged -> that character
//   any other byte b (a byte that is not a character, a lead byte without its trail byte,
//   a second code of a character)          -> the private-use code point U+F700 + b
// No CP932 character decodes to the marks or to U+F700..U+F7FF, so the editor's text says
// which bytes it stands for without doubt.
#pragma once

#include <string>
#include <string_view>

inline constexpr char32_t kLoneCrMark = 0x240D;
inline constexpr char32_t kLoneLfMark = 0x240A;
inline constexpr char32_t kRawByteBase = 0xF700;

std::string codeBytesToEditorText(std::string_view bytes);

// The bytes the editor's text stands for; the inverse of codeBytesToEditorText. What a user
// can put into the editor besides: a CR before an LF goes with it as one line break (pasted
// CR LF text), another CR is a CR, and a character that code page 932 cannot write becomes
// "?" (as a Windows ANSI edit control gives it back).
std::string editorTextToCodeBytes(std::string_view text);

// How the editor draws each byte of its text: 'A' text, 'B' a line-break mark, 'C' a byte
// shown as a private-use code point. One style character per byte of text, as FLTK's style
// buffers are laid out.
inline constexpr char kStyleText = 'A';
inline constexpr char kStyleMark = 'B';
inline constexpr char kStyleRawByte = 'C';
std::string editorTextStyles(std::string_view text);
