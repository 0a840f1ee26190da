#pragma once

// Hands the layers below the screens what only the screens can do: the message dialogs
// (DunmoMsg, plainNotice: core/text/Message.h) and the lookup of the window in front for cash
// replies (CashReplyRegistry). Every program that shows screens calls it once, after its
// QApplication is made.
void installScreenServices();

// Marks the first paint of every top-level window ("painted <object name>") from then on, once
// the window and its children are painted (start-up timing marks, core/runtime/StartupTrace.h).
void startupMarkFirstPaints();
