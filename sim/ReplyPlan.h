#pragma once

// What a module sends in answer to one request.

#include <QByteArray>

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

namespace calyxsim
{

// What the module asks of its port after a reply has gone out.
struct Departure
{
    bool drain = false; // let the host read what was sent before the port goes away
    int replugMs = -1;  // come back after this delay; -1: stay away
};

// The outcome of one request: busy replies and their delays after the
// request, then the reply (empty: none) and what happens to the port after it.
struct ReplyPlan
{
    std::vector<std::pair<std::chrono::milliseconds, QByteArray>> busy;
    std::chrono::milliseconds replyDelay{0};
    QByteArray reply;
    std::optional<Departure> departure;
};

}
