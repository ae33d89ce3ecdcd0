#pragma once

#include "xbase/Status.h"

#include <QLoggingCategory>
#include <QString>

// The error model above the engine: the engine's messages are text for developers ("diary.FPT: write: No space
// left on device"); the user reads the program's own sentence for the failure's code. The raw message goes to
// the "quillora.store" logging category, which writes nothing unless QT_LOGGING_RULES turns it on, and is kept
// for the command line's standard error.
Q_DECLARE_LOGGING_CATEGORY(lcStore)

// What the user reads when an operation on the journal's files failed with code: what happened and what to do.
QString FailureSentence(xbase::StatusCode code);

// Logs a failed status's raw message, keeps it for TakeFailureDetail, and returns FailureSentence of its code.
QString NoteFailure(const xbase::Status& status);

// The raw message of the last failure noted, and forgets it; empty when there is none.
QString TakeFailureDetail();

// The index file that a failure of the entries table of basePath concerns, when the index is damaged or missing;
// empty for any other failure.
QString DamagedIndexPath(const xbase::Status& status, const QString& basePath);

// "The index of PATH is damaged; open the journal in Quillora or run quillora-cli rebuild to repair it."
QString DamagedIndexText(const QString& indexPath);
