#pragma once
// What the program sets on the application object before it creates its
// windows, and how it shows its main window.

class QWidget;

// The application name "zq735" (it names the per-user configuration folder).
// No display name: Qt would append one to the caption of every window and
// dialog ("系统提示 — …"), and the captions are the program's own texts,
// some of them the very question a dialog asks.
// Qt's own texts (the buttons of message boxes, the file dialogs) are put
// into Chinese like the rest of the program, whatever the locale; true when
// the translations were found.
bool InitApplication();

// The main window as the program opens it: maximized on the screen it is on.
void ShowMainWindow(QWidget& window);
