#pragma once

#include "config/StatusView.h"

#include <QString>

// Whether the connected module answers, judged from the reads that ask it
// for its status and from exchanges that time out. It draws nothing: the
// window, the command-line tool and anything else that holds a module link
// ask it what to show and whether an action may go to the module. Not
// locked; used on the thread that owns the link outside worker passes.
class ModuleAnswerState
{
public:
    enum class Change
    {
        None,
        StoppedAnswering,
        AnsweringAgain,
    };

    // A module was identified on port: it answers.
    void Connected(int port);
    // No module on the link any more.
    void Disconnected();
    // A module that does not answer is said to answer again only after this
    // many good reads in a row, so that one that fails most reads (a storm of
    // busy replies) stays "not answering".
    static constexpr int kGoodReadsToAnswerAgain = 3;

    // The engine result of a read of the module's status: any failure means
    // the module does not answer; kGoodReadsToAnswerAgain successes in a row
    // that it answers again.
    Change RecordStatusRead(int engineCode);
    // The engine result of any other exchange: only a time-out or a module
    // that stayed busy means that it does not answer; other failures say
    // nothing about it.
    Change RecordExchange(int engineCode);

    bool HasModule() const { return mPort >= 0; }
    bool NotAnswering() const { return mPort >= 0 && !mAnswering; }
    int Port() const { return mPort; }
    // Engine code of the read that found the module not answering.
    int LastFailure() const { return mLastFailure; }

    // The status line while the module does not answer; also the refusal of
    // every action on it. Empty while it answers.
    QString RefusalText() const;

    static QString NotAnsweringText(int port, int engineCode);
    static QString AnsweringAgainText(int port);
    // A failed exchange that means the module stopped answering.
    static bool MeansNotAnswering(int engineCode);
    // What the status pictures of a page show while its module does not
    // answer (its overlay texts are hidden with the settings): no live state.
    static LabelViews NotAnsweringViews();

private:
    Change Record(bool answered, int engineCode);

    int mPort = -1;
    bool mAnswering = true;
    int mLastFailure = 0;
    int mGoodReads = 0; // good reads in a row while not answering
};
