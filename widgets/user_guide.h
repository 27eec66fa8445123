// The user guide window: the guide from the program's resources in the interface language, with
// its own links followed inside the window, the other language one click away and example
// projects opened from the copies installed beside the program.
#pragma once

#include <QString>

#include <functional>

class QTextBrowser;
class QWidget;

namespace tmsl {

class AppDialog;

// The guide dialog under parent: an open one (searched among all of parent's children) comes back
// as it is, otherwise a new one is opened non-blocking. openExample may be empty; when given it
// receives the absolute path of a local example project the user chose, after the dialog closed.
AppDialog *showUserGuide(QWidget *parent, std::function<void(const QString &path)> openExample);

// Shows the guide file (such as "guide.zh.md") in browser: its text without the title line, with
// an anchor on every heading and the online copy of the file as base address for relative links.
// A file the resources do not hold gives a single link to the online copy instead.
void loadUserGuide(QTextBrowser *browser, const QString &fileName);

// The anchor name of a guide heading: trimmed, lower case, only letters, digits, blanks, "_" and
// "-" kept, blanks turned into "-". Empty when nothing is left.
QString userGuideAnchor(const QString &heading);

} // namespace tmsl
