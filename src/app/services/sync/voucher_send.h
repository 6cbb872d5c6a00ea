#pragma once

#include "app/model/voucher.h"
#include "app/services/sync/voucher_references.h"
#include "app/services/tally/tally_client.h"
#include "app/utils/task.h"
#include "app/utils/task_scope.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>
#include <stop_token>

class TallyService;

// Sending a back-office voucher type's vouchers to Tally, the one way every screen and run does it:
//
//     prepare  list the period → leave out what Tally holds → fetch the XML of the rest
//              (or, for vouchers the user ticked, fetch their XML)
//     send     import it, and store the references Tally gave (and those of what it held without one)
//
// Between the two the caller may ask the user; what it shows of the end is a SendOutcome. Every step
// that writes into the books is in send, as one write that a sign-out waits for and that a stop or a
// screen left does not cut in two; prepare only reads.

// What is sent.
struct SendOrder {
    QPointer<TallyService> service;
    QString businessKey;
    QString typeId;   // the back-office voucher type
    QString typeName; // its name, by which Tally is asked about the vouchers
    QString from;     // the period, as the back office writes dates
    QString to;
    QString stockGroupId; // a period's vouchers of this stock group only (none: all of them)
    QString sendAs;       // the Tally voucher type the vouchers go in as (none: their own)
    // Whether the references Tally gives accounting vouchers go to the back office (stock vouchers keep
    // none).
    bool storeReferences = false;
    // What a listing the back office refused without saying why reads as.
    QString refusedWords;
};

// Thrown by prepareSend when it was asked to stop between two of its steps. Not a std::exception, so
// handlers written for failures let it pass to the run that is stopping.
struct SendStopped {};

// Where a send is, for whoever shows it. The object outlives the steps it is handed to, or is gone (the
// steps hold it through a QPointer).
class SendProgress : public QObject {
    Q_OBJECT

public:
    enum class Step {
        listing,    // asking the back office for the period's vouchers
        checking,   // asking Tally which it holds
        savingHeld, // storing the references of vouchers Tally held without one
        preparing,  // asking the back office for the XML of `count` vouchers
        sending,    // the import, then the references it gave
    };
    Q_ENUM(Step)

    using QObject::QObject;

    void enter(Step step, qsizetype count = 0) { Q_EMIT entered(step, count); }

    TaskProgress checking; // after each voucher Tally was asked about
    TaskProgress saving;   // after each sent voucher whose reference was read back

Q_SIGNALS:
    void entered(SendProgress::Step step, qsizetype count);
};

// What the reading half found: whether there is anything to send, and what.
struct PreparedSend {
    enum class State {
        refused,         // the back office refused the listing: `refusal` says why
        nothingListed,   // no vouchers in the period
        allHeld,         // Tally holds every one: only references of those it held go (`healed`)
        nothingReturned, // the back office returned no XML for what was asked
        ready,           // `xml` is to be imported
    };

    State state = State::ready;
    QString refusal;
    SendOrder order;
    bool inventory = false;
    qsizetype listed = 0; // a period's vouchers (chosen sends: the ticked ones)
    int held = 0;         // of them, held by Tally and left out
    QString xml;
    // The records of the vouchers in xml, whose statuses the import clears; their references are read
    // back when the order stores them.
    QList<std::shared_ptr<Voucher>> sent;
    QList<qint64> ids;                      // the back-office ids of the vouchers in xml
    QList<std::shared_ptr<Voucher>> healed; // references of vouchers Tally held, stored with the send
    StoredReferences leftOut;               // what picking `healed` left out
    // A period send is known by its selection: when Tally took its last request whole and never answered,
    // Tally may hold it though the check did not find it yet.
    // True too when some of the vouchers to send are marked so by any other send (WritesInFlight).
    QString sendKey;
    bool lastUnanswered = false;

    // "7 already in Tally"; empty when none was.
    QString heldText() const;
};

// What a send came to.
struct SendOutcome {
    SentToTally sent;      // the import's result and the references stored (an allHeld send imports nothing)
    bool imported = false; // whether an import went to Tally
    qsizetype listed = 0;
    int held = 0;

    QString heldText() const;
    // Tally's summary, then what was held: "2 created · 7 already in Tally".
    QString summary() const;
    // What the reference write-back left undone; empty when all went.
    QString notSavedText() const { return referencesNotSavedText(sent); }
};

// The period's vouchers of the order's type, less those Tally holds (asked per voucher, reporting on
// progress->checking), fetched as XML. Fails with Tally's TallyException (Tally unreachable: nothing can
// be sent safely) or the back office's error; throws SendStopped when stop is requested between steps.
Task<PreparedSend> prepareSend(TallyClient client, SendOrder order, std::stop_token stop = {},
                               QPointer<SendProgress> progress = {});

// The chosen vouchers (ids, and the records whose statuses the import clears) fetched as XML under the
// order's sendAs type. Nothing is left out: the user chose them.
Task<PreparedSend> prepareChosen(SendOrder order, QList<qint64> ids, QList<std::shared_ptr<Voucher>> records);

// Imports what was prepared and stores the references (an allHeld send stores only those of what Tally
// held). Fails only with the import's own TallyException; a failed reference write is in the outcome.
Task<SendOutcome> sendPrepared(TallyClient client, PreparedSend prepared,
                               QPointer<SendProgress> progress = {});
