// Modal message box with a one-word title, a one-line text and one OK
// button. This platform has no window for a library to own, so the box is
// one line "title: text" on standard error, written in a single call so
// that lines from several threads never interleave.
#pragma once

void message_box_show(const char* title, const char* text);
