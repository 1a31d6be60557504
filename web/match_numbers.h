#pragma once

#include <string>

#include "online/match_client.h"

// The numbers a script driving a match needs, as one line of JSON, so that
// none is written twice: the tick's length and the quarter second after which
// a clock drops its ticks, the rollback window, the phases (as the status's
// "phase" gives them), the requests to start with and the input byte's bits.
std::string matchNumbersJson();

// How a script asks for a match (onlineStart, volley_online_start).
enum class StartRequest { OpenRoom = 0, JoinRoom = 1, QuickMatch = 2 };


// The match client's request a script's number asks for; false when it is none.
bool requestFromNumber(int number, online::MatchClient::Request& request);
