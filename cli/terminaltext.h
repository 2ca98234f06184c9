#pragma once

#include <QString>

// Text laid out for a terminal, where CJK characters take two columns: widths, padding and
// wrapping that breaks between words and between CJK characters (never before closing
// punctuation).

// Columns the text takes on a terminal.
int displayWidth(const QString &text);
// The text with blanks after it up to width columns.
QString padded(const QString &text, int width);
// Text broken into lines of at most 79 columns, each after indent blanks but the first, whose
// indent is already written; a '\n' in the text starts a new line.
QString wrappedText(const QString &text, int indent);
