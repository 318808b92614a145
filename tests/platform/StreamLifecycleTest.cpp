// SPDX-License-Identifier: MIT
#include "platform/sound/StreamLifecycle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using platform::StreamLifecycle;
using Phase = StreamLifecycle::Phase;
using Action = StreamLifecycle::Action;
using Time = StreamLifecycle::Time;
using Ms = std::chrono::milliseconds;

// Moments count from 1000 s after the clock's zero, so a default Time{} cannot be mistaken for the
// moment of an event.
const Time T0 = Time{} + 1000s;
// Time from the start of one try to open until the next may begin. Every lifecycle in these tests
// gets it in its constructor.
constexpr auto Retry = 1s;
// Marks a row whose moment is not checked. The moments in the rows are zero or later, so a
// negative value cannot collide with one.
constexpr Ms Unset{-1};

// Each value stands for one call on the lifecycle, made in Apply. Play and PlayOtherFormat share
// one method, as do Quiet and Sounding, and differ only in the flag they pass.
enum class Event {
    Play,
    PlayOtherFormat,
    ProbeSent,
    Sounded,
    Woken,
    OpenStarted,
    Opened,
    OpenFailed,
    Lost,
    StreamGone,
    Quiet,    // the server asks for samples, and no tone sounds in them
    Sounding, // the server asks for samples while a tone sounds
    ProbeAnswered,
    PositionAnswered,
    SetupWork,
    RestingReady,
    RestRefused,
};

// One row: the event at a moment (from T0), and the phase and action that follow. `at`:
// the moment the action names, where it names one (AskPositionAt, or the setup thread's
// next look when it has nothing to do; Never as NeverAt).
struct Row {
    // Phase is what the lifecycle must be in after the event, not before it. The phase before is
    // whatever the previous row left, so the order of rows matters and a row cannot be moved or
    // dropped alone.
    Event event;
    Ms moment;
    Phase phase;
    Action action;
    Ms at = Unset;
};
// Stands for StreamLifecycle::Never in a row. It needs a value of its own because Expect adds the
// other moments to T0, and Never is a fixed time that no such sum stands for.
constexpr Ms NeverAt{-2};

// Turns a row's event into the call it stands for. Play's flag says whether the running stream's
// format fits the tone, and WriteRequest's flag says whether a tone sounds in the samples asked
// for. The lifecycle reads no clock here: the time is always passed in, so a test can span minutes
// without waiting.
StreamLifecycle::Step Apply(StreamLifecycle& life, Event event, Time now) {
    switch (event) {
    case Event::Play:
        return life.Play(now, true);
    case Event::PlayOtherFormat:
        return life.Play(now, false);
    case Event::ProbeSent:
        return life.ProbeSent(now);
    case Event::Sounded:
        return life.Sounded(now);
    case Event::Woken:
        return life.Woken(now);
    case Event::OpenStarted:
        return life.OpenStarted(now);
    case Event::Opened:
        return life.Opened(now);
    case Event::OpenFailed:
        return life.OpenFailed(now);
    case Event::Lost:
        return life.Lost(now);
    case Event::StreamGone:
        return life.StreamGone(now);
    case Event::Quiet:
        return life.WriteRequest(now, false);
    case Event::Sounding:
        return life.WriteRequest(now, true);
    case Event::ProbeAnswered:
        return life.ProbeAnswered(now);
    case Event::PositionAnswered:
        return life.PositionAnswered(now);
    case Event::SetupWork:
        return life.SetupWork(now);
    case Event::RestingReady:
        return life.RestingReady(now);
    case Event::RestRefused:
        return life.RestRefused(now);
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // that warns about unhandled enumerators can point out a new event that lacks a case.
    return {};
}

// Plays the rows in order on one lifecycle, each from the phase the row before left.
void Expect(const char* scenario, const std::vector<Row>& rows) {
    // One lifecycle serves all the rows, so probes, idle time and retry times carry over from row
    // to row. The checks are EXPECTs and the loop goes on after a failure: read the first failing
    // row first, since later ones may only follow from it.
    StreamLifecycle life(Retry);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        const std::string where = std::string(scenario) + ", row " + std::to_string(i + 1);
        // Has to be read before Apply, which changes the phase. It is used only in the failure
        // messages, to show which transition went wrong.
        const Phase before = life.CurrentPhase();
        const StreamLifecycle::Step step = Apply(life, row.event, T0 + row.moment);
        // Comparing names instead of enumerators makes a failure print readable words. The
        // std::string on one side ensures that the text is compared and not two pointers.
        EXPECT_EQ(StreamLifecycle::Name(life.CurrentPhase()),
                  std::string(StreamLifecycle::Name(row.phase)))
            << where << " (from " << StreamLifecycle::Name(before) << ")";
        EXPECT_EQ(StreamLifecycle::Name(step.action),
                  std::string(StreamLifecycle::Name(row.action)))
            << where << " (from " << StreamLifecycle::Name(before) << ")";
        // Rows that leave the moment unset accept any, so a step whose moment matters has to name
        // it. NeverAt is translated here and not added to T0, which would give a time 2 ms before
        // the start.
        if (row.at != Unset) {
            EXPECT_EQ(step.at, row.at == NeverAt ? StreamLifecycle::Never : T0 + row.at) << where;
        }
    }
}

// A stream open and playing since T0, as at a start with the server there.
const std::vector<Row> OpenAtStart = {
    {Event::OpenStarted, 0ms, Phase::Opening, Action::Nothing},
    {Event::Opened, 0ms, Phase::Playing, Action::Nothing},
};

// Takes the first list by value and appends to that copy, so shared beginnings such as OpenAtStart
// stay unchanged and can start several scenarios. Chains run from left to right, in the order of
// the events.
std::vector<Row> operator+(std::vector<Row> first, const std::vector<Row>& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

// Covers a play with a stream there and a play without one. Without a stream the play is answered
// with OpenLater, and opening is left to the setup thread, which learns from SetupWork what to do
// and when to look again.
TEST(StreamLifecycle, TheFirstPlayAfterTheStart) {
    // At most one question is open at a time. The one sent at 2000 ms is still unanswered at 2100
    // ms, so that play only starts its tone; the answer at 2120 ms lets the play at 2200 ms ask
    // again.
    Expect("server there at the start",
           OpenAtStart + std::vector<Row>{
                             // The first tone sounds, and asks the question that tells a stall.
                             {Event::Play, 2000ms, Phase::Playing, Action::ProbeAndStart},
                             {Event::ProbeSent, 2000ms, Phase::Playing, Action::Nothing},
                             {Event::Play, 2100ms, Phase::Playing, Action::Start},
                             {Event::ProbeAnswered, 2120ms, Phase::Playing, Action::Nothing},
                             {Event::Play, 2200ms, Phase::Playing, Action::ProbeAndStart},
                         });
    // The retry time runs from the start of a try, not from its failure: the try at 1 ms fails at
    // 5 ms, and the next is due at 1 ms + 1 s = 1001 ms. Once the stream is open the setup thread
    // has no next moment and can sleep until it is called.
    Expect("no server at the start",
           {
               {Event::Play, 0ms, Phase::Opening, Action::OpenLater}, // silent: never waits
               {Event::SetupWork, 1ms, Phase::Opening, Action::Open},
               {Event::OpenStarted, 1ms, Phase::Opening, Action::Nothing},
               {Event::OpenFailed, 5ms, Phase::Opening, Action::Nothing},
               {Event::SetupWork, 5ms, Phase::Opening, Action::Nothing, 1001ms},
               {Event::SetupWork, 1001ms, Phase::Opening, Action::Open},
               {Event::OpenStarted, 1001ms, Phase::Opening, Action::Nothing},
               {Event::Opened, 1010ms, Phase::Playing, Action::Nothing},
               {Event::SetupWork, 1010ms, Phase::Playing, Action::Nothing, NeverAt},
               {Event::Play, 3000ms, Phase::Playing, Action::ProbeAndStart},
           });
    // The play at 0 ms keeps the tries going for 30 s, the end included. The failure at 29000 ms
    // leaves the phase at Opening, while the one at 30000 ms ends it in None. Only a new play,
    // here at 40000 ms, starts the tries again, and then at once.
    Expect("the setup thread gives up IdleAfter after the last play that asked",
           {
               {Event::Play, 0ms, Phase::Opening, Action::OpenLater},
               {Event::SetupWork, 0ms, Phase::Opening, Action::Open},
               {Event::OpenFailed, 0ms, Phase::Opening, Action::Nothing},
               {Event::SetupWork, 29000ms, Phase::Opening, Action::Open},
               {Event::OpenFailed, 29000ms, Phase::Opening, Action::Nothing},
               {Event::SetupWork, 30000ms, Phase::Opening, Action::Open}, // the last try
               {Event::OpenFailed, 30000ms, Phase::None, Action::Nothing},
               {Event::SetupWork, 31000ms, Phase::None, Action::Nothing, NeverAt},
               {Event::Play, 40000ms, Phase::Opening, Action::OpenLater},
               {Event::SetupWork, 40000ms, Phase::Opening, Action::Open},
           });
    // The second play gets the same answer as the first and does not disturb the try under way.
    // After Opened, SetupWork has nothing to do, so the request made at 100 ms does not lead to a
    // second stream.
    Expect("a play while the setup thread is still opening",
           {
               {Event::Play, 0ms, Phase::Opening, Action::OpenLater},
               {Event::SetupWork, 0ms, Phase::Opening, Action::Open},
               {Event::OpenStarted, 0ms, Phase::Opening, Action::Nothing},
               {Event::Play, 100ms, Phase::Opening, Action::OpenLater},
               {Event::Opened, 200ms, Phase::Playing, Action::Nothing},
               {Event::SetupWork, 200ms, Phase::Playing, Action::Nothing, NeverAt},
           });
}

// Going to rest takes several steps: a quiet write request finds the stream idle, the setup thread
// prepares a resting stream, and RestingReady or RestRefused decides which stream rests. Each
// scenario below starts from the same rows and differs in what happens while the rest is set up or
// after it.
TEST(StreamLifecycle, ARestAfterTheIdleTimeAndTheWakeOnTheNextPress) {
    // Idle time counts from the last Sounded, at 1200 ms. At 31100 ms that is 29.9 s, too little.
    // At 31250 ms it is 30.05 s, but a tone sounds, so no rest begins. The quiet request at 31300
    // ms asks for it: a request with a tone in it does not restart the count.
    const std::vector<Row> toRest =
        OpenAtStart +
        std::vector<Row>{
            {Event::Play, 1000ms, Phase::Playing, Action::ProbeAndStart},
            {Event::Sounded, 1000ms, Phase::Playing, Action::Nothing},
            {Event::Sounded, 1200ms, Phase::Playing, Action::Nothing}, // the key's release
            {Event::Quiet, 31100ms, Phase::Playing, Action::Nothing},  // not yet idle for 30 s
            {Event::Sounding, 31250ms, Phase::Playing, Action::Nothing},
            {Event::Quiet, 31300ms, Phase::RestPending, Action::AskRest},
            {Event::Quiet, 31310ms, Phase::RestPending, Action::Nothing}, // asked once
            {Event::SetupWork, 31310ms, Phase::RestPending, Action::OpenResting},
        };
    // Waking takes two plays: the first returns Uncork, and after Woken a second one at the same
    // moment starts the tone. The question due at 100035 ms is skipped because the last is
    // unanswered, yet the interval still doubles, from 20 to 40 ms, so the next is due at 100075
    // ms. The rest at 130100 ms comes exactly 30 s after the last sound.
    Expect("the resting stream takes the place, and our questions follow its wake",
           toRest + std::vector<Row>{
                        {Event::RestingReady, 31350ms, Phase::Resting, Action::SwapToResting},
                        {Event::Quiet, 40000ms, Phase::Resting, Action::Nothing},
                        // At rest no thread wakes.
                        {Event::SetupWork, 40000ms, Phase::Resting, Action::Nothing, NeverAt},
                        {Event::Play, 100000ms, Phase::Waking, Action::Uncork},
                        {Event::Woken, 100005ms, Phase::Playing, Action::AskPositionAt, 100015ms},
                        {Event::Play, 100005ms, Phase::Playing, Action::ProbeAndStart},
                        {Event::SetupWork, 100006ms, Phase::Playing, Action::Nothing, 100015ms},
                        {Event::SetupWork, 100015ms, Phase::Playing, Action::AskPosition},
                        // The next in 20 ms; still unanswered then, it is not asked twice.
                        {Event::SetupWork, 100016ms, Phase::Playing, Action::Nothing, 100035ms},
                        {Event::SetupWork, 100035ms, Phase::Playing, Action::Nothing, 100075ms},
                        {Event::PositionAnswered, 100040ms, Phase::Playing, Action::Nothing},
                        {Event::SetupWork, 100075ms, Phase::Playing, Action::AskPosition},
                        {Event::Sounded, 100100ms, Phase::Playing, Action::Nothing},
                        // Idle again: this stream has none of libpulse's questions, it is
                        // corked as it is, and ours stop.
                        {Event::Quiet, 130100ms, Phase::Resting, Action::Cork},
                        {Event::SetupWork, 130100ms, Phase::Resting, Action::Nothing, NeverAt},
                        {Event::Play, 200000ms, Phase::Waking, Action::Uncork},
                        {Event::Woken, 200003ms, Phase::Playing, Action::AskPositionAt, 200013ms},
                    });
    // With the old stream kept, Woken names no moment and SetupWork has no questions to ask. This
    // also decides the next rest: it goes through RestPending and AskRest again, where the swapped
    // stream above is corked directly.
    Expect("refused: the playing stream is corked, libpulse's questions and all",
           toRest + std::vector<Row>{
                        {Event::RestRefused, 31350ms, Phase::Resting, Action::Cork},
                        {Event::Play, 100000ms, Phase::Waking, Action::Uncork},
                        {Event::Woken, 100005ms, Phase::Playing, Action::Nothing},
                        {Event::Play, 100005ms, Phase::Playing, Action::ProbeAndStart},
                        {Event::SetupWork, 100015ms, Phase::Playing, Action::Nothing, NeverAt},
                        // Idle again: libpulse asks about it, so a rest is set up anew.
                        {Event::Quiet, 130006ms, Phase::RestPending, Action::AskRest},
                    });
    // The play itself ends RestPending, so the RestingReady that arrives 30 ms later finds the
    // phase at Playing and must not swap streams under the tone. Both plays ask a question because
    // no ProbeSent comes between them: sending it, not being told to, is what marks a question as
    // open.
    Expect("a key pressed while the rest is set up keeps the playing stream",
           toRest + std::vector<Row>{
                        {Event::Play, 31320ms, Phase::Playing, Action::ProbeAndStart},
                        {Event::Sounded, 31320ms, Phase::Playing, Action::Nothing},
                        {Event::RestingReady, 31350ms, Phase::Playing, Action::Nothing},
                        {Event::Play, 31400ms, Phase::Playing, Action::ProbeAndStart},
                    });
    // Sounded leaves the phase at RestPending but restarts the idle time, and RestingReady then
    // returns to Playing instead of swapping. The next rest is asked for at 61330 ms, 30.01 s
    // after the stop at 31320 ms.
    Expect("a stop alone while the rest is set up also keeps it, and asks no second rest",
           toRest + std::vector<Row>{
                        {Event::Sounded, 31320ms, Phase::RestPending, Action::Nothing},
                        {Event::RestingReady, 31350ms, Phase::Playing, Action::Nothing},
                        {Event::SetupWork, 31350ms, Phase::Playing, Action::Nothing, NeverAt},
                        {Event::Quiet, 61330ms, Phase::RestPending, Action::AskRest},
                    });
    // Reopen does not change the phase: it stays Resting until OpenStarted reports that the new
    // stream is being opened. The play is then repeated after Opened, and that second call starts
    // the tone.
    Expect("a new format at rest opens a new stream instead of waking this one",
           toRest + std::vector<Row>{
                        {Event::RestingReady, 31350ms, Phase::Resting, Action::SwapToResting},
                        {Event::PlayOtherFormat, 50000ms, Phase::Resting, Action::Reopen},
                        {Event::OpenStarted, 50000ms, Phase::Opening, Action::Nothing},
                        {Event::Opened, 50010ms, Phase::Playing, Action::Nothing},
                        {Event::Play, 50010ms, Phase::Playing, Action::ProbeAndStart},
                        // Opened to play: libpulse asks about it again, we do not.
                        {Event::SetupWork, 50020ms, Phase::Playing, Action::Nothing, NeverAt},
                    });
}

// Both ways of losing a server end in the same recovery rows. They differ in who asks for the new
// stream: after StreamGone a play has to, while Lost asks for it by itself.
TEST(StreamLifecycle, AServerRestartAndTheFirstTapAfterIt) {
    // The question sent at 1000 ms stays open on purpose. If it outlived its stream, the play at
    // 9000 ms would find it 8 s old and be dropped as in a stall; the recovery rows expect
    // ProbeAndStart there, so opening anew must forget it.
    const std::vector<Row> playing =
        OpenAtStart + std::vector<Row>{
                          {Event::Play, 1000ms, Phase::Playing, Action::ProbeAndStart},
                          // Asked just before the server went away, and never answered.
                          {Event::ProbeSent, 1000ms, Phase::Playing, Action::Nothing},
                      };
    // The setup thread brings the sound back while the user is away; the first tap after
    // that sounds, though the old stream's question was never answered.
    const std::vector<Row> back = {
        {Event::SetupWork, 1500ms, Phase::Opening, Action::Open},
        {Event::OpenStarted, 1500ms, Phase::Opening, Action::Nothing},
        {Event::OpenFailed, 1750ms, Phase::Opening, Action::Nothing},
        {Event::SetupWork, 2500ms, Phase::Opening, Action::Open},
        {Event::OpenStarted, 2500ms, Phase::Opening, Action::Nothing},
        {Event::Opened, 4000ms, Phase::Playing,
         Action::Nothing}, // linked late: it may take seconds
        {Event::Play, 9000ms, Phase::Playing, Action::ProbeAndStart},
        {Event::ProbeSent, 9000ms, Phase::Playing, Action::Nothing},
        {Event::Play, 9200ms, Phase::Playing, Action::Start},
    };
    // StreamGone leaves the phase at None, where the setup thread has no work. The play at the
    // same moment moves it to Opening, and the first try follows without a retry delay.
    Expect("the stream ended with the server; the next play asks for one and is silent",
           playing +
               std::vector<Row>{
                   {Event::StreamGone, 1500ms, Phase::None, Action::Nothing},
                   {Event::Play, 1500ms, Phase::Opening, Action::OpenLater},
               } +
               back);
    // Lost goes straight to Opening without passing through None, so the setup thread tries again
    // although no key is pressed.
    Expect("the server stopped answering: the link is dropped and the setup thread tries",
           playing +
               std::vector<Row>{
                   {Event::Lost, 1500ms, Phase::Opening, Action::OpenLater},
               } +
               back);
    // No tone sounds before the rest, so the idle time counts from Opened at 0 ms and is complete
    // at exactly 30000 ms. The loss comes while the stream is in Waking: the play that asked for
    // the wake starts no tone, and only the play after the new stream has opened does.
    Expect("a resting stream whose server went away does not wake",
           OpenAtStart + std::vector<Row>{
                             {Event::Quiet, 30000ms, Phase::RestPending, Action::AskRest},
                             {Event::SetupWork, 30000ms, Phase::RestPending, Action::OpenResting},
                             {Event::RestingReady, 30050ms, Phase::Resting, Action::SwapToResting},
                             {Event::Play, 60000ms, Phase::Waking, Action::Uncork},
                             {Event::Lost, 60250ms, Phase::Opening, Action::OpenLater},
                             {Event::SetupWork, 60250ms, Phase::Opening, Action::Open},
                             {Event::OpenStarted, 60250ms, Phase::Opening, Action::Nothing},
                             {Event::Opened, 60300ms, Phase::Playing, Action::Nothing},
                             {Event::Play, 61000ms, Phase::Playing, Action::ProbeAndStart},
                         });
    // Lost also cancels the rest being set up. The setup thread's next job is Open and not
    // OpenResting, so what follows is a stream to play on.
    Expect("the server goes silent while the rest is set up",
           OpenAtStart + std::vector<Row>{
                             {Event::Quiet, 30000ms, Phase::RestPending, Action::AskRest},
                             {Event::SetupWork, 30000ms, Phase::RestPending, Action::OpenResting},
                             {Event::Lost, 30250ms, Phase::Opening, Action::OpenLater},
                             {Event::SetupWork, 30250ms, Phase::Opening, Action::Open},
                         });
}

// A stall is recognised by the age of the open question, and is over when that question is
// answered. What was queued meanwhile is cut, and the stream is replaced at the next play.
TEST(StreamLifecycle, AStallMidPlayback) {
    // The question of 1000 ms is 120 ms old at the play of 1120 ms, which still starts. At 1500 ms
    // it is exactly 500 ms old, and that already counts as a stall. Later plays and stops leave
    // the phase at Stalled; only the answer moves it on to AfterStall.
    const std::vector<Row> stalled =
        OpenAtStart +
        std::vector<Row>{
            {Event::Play, 1000ms, Phase::Playing, Action::ProbeAndStart},
            {Event::ProbeSent, 1000ms, Phase::Playing, Action::Nothing},
            {Event::Sounded, 1060ms, Phase::Playing, Action::Nothing},
            {Event::Play, 1120ms, Phase::Playing, Action::Start},
            {Event::Sounded, 1180ms, Phase::Playing, Action::Nothing},
            // No answer for half a second: the server stands still, starts are dropped.
            {Event::Play, 1500ms, Phase::Stalled, Action::Drop},
            {Event::Play, 6000ms, Phase::Stalled, Action::Drop},
            {Event::Sounded, 6060ms, Phase::Stalled, Action::Nothing},
            {Event::Play, 10900ms, Phase::Stalled, Action::Drop},
            // It answers after 10 s: what it holds was placed for moments that have passed.
            {Event::ProbeAnswered, 11000ms, Phase::AfterStall, Action::CutQueued},
        };
    // The first tone after opens a new stream and sounds (nothing cuts it), and the next
    // element is placed on the same stream, so it keeps its length.
    const std::vector<Row> after = {
        {Event::Play, 11120ms, Phase::AfterStall, Action::Reopen},
        {Event::OpenStarted, 11120ms, Phase::Opening, Action::Nothing},
        {Event::Opened, 11125ms, Phase::Playing, Action::Nothing},
        {Event::Play, 11125ms, Phase::Playing, Action::ProbeAndStart},
        {Event::ProbeSent, 11125ms, Phase::Playing, Action::Nothing},
        {Event::ProbeAnswered, 11130ms, Phase::Playing, Action::Nothing},
        {Event::Sounded, 11185ms, Phase::Playing, Action::Nothing},
        {Event::Play, 11245ms, Phase::Playing, Action::ProbeAndStart},
        {Event::ProbeSent, 11245ms, Phase::Playing, Action::Nothing},
        {Event::Sounded, 11425ms, Phase::Playing, Action::Nothing},
        {Event::Play, 11485ms, Phase::Playing, Action::Start},
    };
    // Joins the stall to its recovery: the play at 11120 ms only asks for the reopening, and the
    // one repeated at 11125 ms starts the tone. The last play finds its question 240 ms old, below
    // the half second, so it is not dropped.
    Expect("answered after 10 s", stalled + after);
    // No play comes between question and answer, so the phase never becomes Stalled. The answer's
    // own delay of 1000 ms is enough to reach AfterStall, which means that ProbeAnswered must
    // check the age too and not rely on a play having noticed.
    Expect("a question answered late with no play meanwhile: the next play reopens all the same",
           OpenAtStart + std::vector<Row>{
                             {Event::Play, 1000ms, Phase::Playing, Action::ProbeAndStart},
                             {Event::ProbeSent, 1000ms, Phase::Playing, Action::Nothing},
                             {Event::ProbeAnswered, 2000ms, Phase::AfterStall, Action::CutQueued},
                             {Event::Play, 11120ms, Phase::AfterStall, Action::Reopen},
                         });
    // Idle time counts from the stop at 6060 ms, which makes 30.04 s at 36100 ms. The play dropped
    // at 10900 ms does not restart it, or only 25.2 s would have passed. The swap also replaces
    // the stale stream, so the play after the wake starts its tone and needs no Reopen.
    Expect("a stream stale after a stall still rests when idle",
           stalled + std::vector<Row>{
                         {Event::Quiet, 36100ms, Phase::RestPending, Action::AskRest},
                         {Event::SetupWork, 36100ms, Phase::RestPending, Action::OpenResting},
                         {Event::RestingReady, 36150ms, Phase::Resting, Action::SwapToResting},
                         {Event::Play, 50000ms, Phase::Waking, Action::Uncork},
                         {Event::Woken, 50005ms, Phase::Playing, Action::AskPositionAt, 50015ms},
                         {Event::Play, 50005ms, Phase::Playing, Action::ProbeAndStart},
                     });
    // Once StreamGone has set the phase to None, a late answer must change nothing: there is no
    // stream left to cut or to reopen. The next play therefore gets OpenLater and not Reopen.
    Expect("the stream fails during the stall",
           stalled + std::vector<Row>{
                         {Event::StreamGone, 11000ms, Phase::None, Action::Nothing},
                         {Event::ProbeAnswered, 11000ms, Phase::None, Action::Nothing},
                         {Event::Play, 11120ms, Phase::Opening, Action::OpenLater},
                     });
}

// Drives the lifecycle directly instead of through rows, because the moments come from a table and
// each is checked twice: just before it is due and when it is due.
TEST(StreamLifecycle, OurPositionQuestionsDoubleUpToTheLongestInterval) {
    StreamLifecycle life(Retry);
    life.Opened(T0);
    life.Sounded(T0);
    // These steps are ASSERTs because the questions belong only to a stream that was swapped in
    // and woken. If one of them fails, the loop below would test a different state.
    ASSERT_EQ(life.WriteRequest(T0 + 30s, false).action, Action::AskRest);
    ASSERT_EQ(life.SetupWork(T0 + 30s).action, Action::OpenResting);
    ASSERT_EQ(life.RestingReady(T0 + 30s).action, Action::SwapToResting);
    ASSERT_EQ(life.Play(T0 + 40s, true).action, Action::Uncork);
    const Time woken = T0 + 40s;
    life.Woken(woken);
    // 10 ms after the wake, then 20, 40, 80... ms apart, never more than 1.5 s.
    const Ms due[] = {10ms, 30ms, 70ms, 150ms, 310ms, 630ms, 1270ms, 2550ms, 4050ms, 5550ms};
    // The gaps after the first 10 ms are 20, 40, 80, 160, 320, 640 and 1280 ms. Doubling again
    // would give 2560 ms, so the limit applies and 2550 ms is followed by 4050 ms.
    for (std::size_t i = 0; i + 1 < std::size(due); ++i) {
        // One millisecond early there is nothing to do, but the step names the due moment, so the
        // setup thread knows how long to sleep. Looking early must not use up the question or move
        // its time.
        const StreamLifecycle::Step idle = life.SetupWork(woken + due[i] - 1ms);
        EXPECT_EQ(idle.action, Action::Nothing) << i;
        EXPECT_EQ(idle.at, woken + due[i]) << i;
        EXPECT_EQ(life.SetupWork(woken + due[i]).action, Action::AskPosition) << i;
        // The answer has to come before the next due moment. Without it the next question would be
        // skipped, and the check for AskPosition would fail.
        life.PositionAnswered(woken + due[i] + 2ms);
    }
}

// Each entry leads from an open stream to one phase, and the common rows then ask for another
// format. Stalled is the telling case: a play in the same format would be dropped there, but this
// one reopens.
TEST(StreamLifecycle, APlayForAnotherFormatOpensAnewInEveryPhaseWithAStream) {
    const struct {
        const char* name;
        // Rows that lead from Playing to the phase under test; empty for Playing itself. Their
        // moments have to lie before 31000 ms, where the common rows go on.
        std::vector<Row> to;
    } rows[] = {
        {"playing", {}},
        {"stalled",
         {{Event::Play, 100ms, Phase::Playing, Action::ProbeAndStart},
          {Event::ProbeSent, 100ms, Phase::Playing, Action::Nothing},
          {Event::Play, 700ms, Phase::Stalled, Action::Drop}}},
        {"rest pending", {{Event::Quiet, 30000ms, Phase::RestPending, Action::AskRest}}},
    };
    // The phase expected with Reopen is the one the entry ended in, since only OpenStarted changes
    // it. The last play expects ProbeAndStart in each case, so the question left open in the
    // stalled entry must not carry over to the new stream.
    for (const auto& row : rows) {
        Expect(row.name,
               OpenAtStart + row.to +
                   std::vector<Row>{
                       {Event::PlayOtherFormat, 31000ms,
                        row.to.empty() ? Phase::Playing : row.to.back().phase, Action::Reopen},
                       {Event::OpenStarted, 31000ms, Phase::Opening, Action::Nothing},
                       {Event::Opened, 31005ms, Phase::Playing, Action::Nothing},
                       {Event::Play, 31005ms, Phase::Playing, Action::ProbeAndStart},
                   });
    }
    // Unlike the failures after OpenLater, which stay in Opening and are retried, a failure after
    // Reopen ends in None at once. The play at 2000 ms is what hands the opening to the setup
    // thread.
    Expect("a reopen that fails leaves no stream, and no retries nobody asked for",
           OpenAtStart + std::vector<Row>{
                             {Event::PlayOtherFormat, 1000ms, Phase::Playing, Action::Reopen},
                             {Event::OpenStarted, 1000ms, Phase::Opening, Action::Nothing},
                             {Event::OpenFailed, 1250ms, Phase::None, Action::Nothing},
                             {Event::SetupWork, 1250ms, Phase::None, Action::Nothing, NeverAt},
                             {Event::Play, 2000ms, Phase::Opening, Action::OpenLater},
                         });
}

// RanDry sets a flag, and TakeRanDry returns it and clears it in the same call, so a second call
// in a row returns false.
TEST(StreamLifecycle, TheOutputRunningDryIsToldOnceToTheNextTone) {
    StreamLifecycle life(Retry);
    life.Opened(T0);
    EXPECT_FALSE(life.TakeRanDry());
    life.RanDry();
    EXPECT_TRUE(life.TakeRanDry());
    EXPECT_FALSE(life.TakeRanDry());
    // Set again and deliberately not taken, so that the last check shows that opening a new stream
    // clears the flag.
    life.RanDry();
    life.OpenStarted(T0 + 1s); // a new stream's clock starts from nothing anyway
    life.Opened(T0 + 1s);
    EXPECT_FALSE(life.TakeRanDry());
}

} // namespace
