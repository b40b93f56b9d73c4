#pragma once

// A database server the program cannot reach, or whose link went away, is told to the user once
// for what the user did, in the user's words, with the engine's own words after them: the
// statements after the first in that action fail the same way, and a box for each of them would
// only bury the first under copies.

#include <QString>

namespace platform::db {

// Whether a failure with this SQLSTATE is the link's, not the statement's: no connection could be
// made (08001, 08004), the server refused the login (class 28), the link broke (the rest of class
// 08 but 08003, the program's own "not connected"; 08007 when it broke at a COMMIT and the server
// could not be asked what became of it), the server shut down under the statement (57P01-57P03)
// or stopped answering (HYT01).
bool isLinkFailure(const QString &state);

// What happened, for the user, ending where the engine's words follow; empty for a failure that is
// not the link's. `answerSeconds`: the answer timeout the program waited (HYT01), 0 when unknown.
QString linkFailureReason(const QString &state, int answerSeconds = 0);

// The same for a statement the server did not finish within the answer timeout and cancelled when
// the program asked it to (HYT00): the link is fine, the server busy or waiting on another
// workstation's lock. Empty for any other state.
QString cancelledReason(const QString &state, int answerSeconds = 0);

// The transaction met a failure of the link: from now until the program waits for the user again
// (its event loop runs at the level it ran when the failure came), the action is one that has met
// it. Without an application object there is no such wait, and nothing is noted.
void noteLinkFailure();

// As noteLinkFailure(), naming the failure: a message that carries its reason is then known for a
// message about it (linkFailureToldIn).
void noteLinkFailure(const QString &state);

// Whether a failure with this SQLSTATE is to be shown: every failure that is not the link's, and
// the first failure of the link in an action. Message boxes ask it themselves (platform/ui's
// messageBox, through linkFailureToldIn): a caller that shows a database failure shows its box.
bool tellFailure(const QString &state);

// The SQLSTATE of the failure of the link, met in the current action, whose reason `text` carries;
// empty for a text that carries none (about anything else, or a failure of an action that is over).
QString linkFailureToldIn(const QString &text);

// What a box about a store's failed statement shows after the window's own words: `detail` as the
// window has it (the statement, say), but for a failure of the link the reason and the engine's
// words, `text`: the statement tells nothing of a link.
QString failureDetail(const QString &state, const QString &text, const QString &detail);

// A window that waited for the user (a box, a dialog) has closed: the action that opened it goes
// on, and is over once the event loop runs again at its level, ahead of whatever the user did
// next, which is an action of its own. Looking for that only every so often would take a press
// made right after the box closed for part of the action before it: no box, and no new try. The
// dialog service says so after each such window.
void modalWaitOver();

// Counts the actions that met a failure of the link and are over: the transaction tries to connect
// again once per action, not once per statement.
quint64 linkFailureActionsOver();

// Whether the current action has met a failure of the link.
bool linkFailedInThisAction();

} // namespace platform::db
