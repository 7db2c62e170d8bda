/*
 * Keeps one match equal on several machines by exchanging the input of each frame: the machine
 * whose side has the turn decides the frames and the others replay them. Incoming bytes go from
 * poll through handle to on_message on a host or on_host_message on a guest or watcher, which fill
 * choices_, start_, pending_ and their_hashes_. Once there is a start, take_start gives it out,
 * attach binds the running match, and step_match is called for each frame until an OnlineStop ends
 * it or close is called. A lost peer is only noted in gone_; step_frames raises the stop after the
 * frames already received have been played.
 */
#include "online/Online.hpp"

#include "game/Game.hpp"
#include "game_effect/UI.hpp"
#include "game_manager/Partie.hpp"
#include "game_manager/Rules.hpp"
#include "game/constant.hpp"

#include "platform/Log.hpp"

#include <algorithm>
#include <cstdio>

namespace {

// The other side's input comes from the other machine, frame by frame, through Partie::play: this
// source is never asked for a frame it decides.
class RemoteSide final : public InputSource {
public:
    void fill(const FrameContext&, SideInput& out) override { out = {}; }
};

// Sixteen hexadecimal digits and the terminator fill the 17 characters; 255 reads
// 00000000000000ff.
std::string rules_text(std::uint64_t rules)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(rules));
    return text;
}

// Drops the port, since a guest that connects again may come from another one: "a.b.c.d:4000"
// gives "a.b.c.d". Text without a colon comes back whole.
std::string address_only(const std::string& address)
{
    const auto colon = address.rfind(':');
    return colon == std::string::npos ? address : address.substr(0, colon);
}

// Frames in one message of the match so far.
constexpr std::size_t history_batch = 512;
// Frames of its own a machine sends in one message while its side has the turn.
constexpr std::size_t frames_per_message = 3;

// What a program says as it closes after its match ended by itself.
constexpr std::uint32_t match_over = 1;

} // namespace

std::unique_ptr<Online> Online::host(std::uint16_t port, std::uint64_t rules, bool loopback_only)
{
    // The guest, the spectators, and room for two more to be told that the match is full.
    auto transport = net::listen(port, 1 + most_watchers + 2, loopback_only);
    // The port is read back from the transport because `port` may be 0, which asks for any free
    // one.
    const std::string where = std::to_string(transport->port());
    return std::make_unique<Online>(Kind::host, std::move(transport), rules, where);
}

std::unique_ptr<Online> Online::join(const net::Endpoint& to, std::uint64_t rules, Kind kind)
{
    return std::make_unique<Online>(kind, net::connect(to), rules, to.host + ":" + std::to_string(to.port));
}

Online::Online(Kind kind, std::unique_ptr<net::Transport> transport, std::uint64_t rules, std::string where)
    : kind_(kind), transport_(std::move(transport)), rules_(rules), where_(std::move(where))
{
    // What a guest types to join this machine.
    if (kind_ == Kind::host) {
        std::string list;
        for (const std::string& a : net::local_addresses())
            list += (list.empty() ? "" : ", ") + a;
        if (!list.empty())
            addresses_ = " (this machine: " + list + ")";
    }
}

Online::~Online() = default;

bool Online::paired() const { return other_player().has_value(); }

// The peer that shares the turns with this machine. It is empty for a watcher, so code that sends
// to other_player sends nothing from one, and empty for a guest until the host's welcome sets
// host_.
std::optional<net::PeerId> Online::other_player() const
{
    if (kind_ == Kind::host)
        return guest_;
    if (kind_ == Kind::guest)
        return host_;
    return std::nullopt;
}

// The first reason that applies wins: a failure hides everything else, and a lost player hides the
// normal texts. With a wait of 10 s already behind it, the countdown shows rejoin_window less 10.
std::string Online::status() const
{
    if (failure_)
        return *failure_;
    switch (kind_) {
    case Kind::host:
        if (gone_ && gone_->may_return && lost_since_) {
            const auto waited = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - *lost_since_);
            return "The other player is lost: waiting " + std::to_string((rejoin_window - waited).count()) +
                   " s for them to come back";
        }
        if (gone_)
            return gone_->message;
        if (!guest_)
            return "Waiting for a player on port " + where_ + addresses_;
        return "Playing with " + address_only(peers_.at(*guest_).address);
    case Kind::guest:
        if (gone_)
            return gone_->message;
        return host_ ? "Playing with " + where_ : "Joining " + where_;
    case Kind::watcher:
        if (gone_)
            return gone_->message;
        return host_ ? "Watching a match" : "Joining " + where_;
    }
    return {};
}

void Online::poll()
{
    // Bounded, so that a flood of messages cannot hold the frame: the rest waits for the next one.
    for (int n = 0; n < 4096; ++n) {
        const auto event = transport_->poll(std::chrono::milliseconds(0));
        if (!event)
            break;
        handle(*event);
    }
    // A peer that connects and says nothing is let go.
    const auto now = Clock::now();
    for (auto it = peers_.begin(); it != peers_.end();) {
        // The entry is copied and the iterator moved on before cut, which erases the peer from
        // peers_ and would otherwise leave the loop on a dead iterator.
        const auto [id, peer] = *it++;
        if (kind_ == Kind::host && !peer.greeted && now - peer.since > hello_window)
            cut(id, "it said nothing for " + std::to_string(hello_window.count()) + " s");
    }
}

// Records why the match will stop without stopping it. The first reason stands: later calls do
// nothing while gone_ is set, nor do calls before a start or after close. The result names this
// machine's crew first, so a guest has team2 before team1, and a watcher has no result. With
// may_return the rejoin window begins to run here.
void Online::other_gone(const std::string& message, bool may_return, bool worth_saying)
{
    if (gone_ || closing_since_ || !start_)
        return;
    if (worth_saying)
        plat::log_warning(message);
    std::optional<std::pair<std::string, std::string>> result;
    if (kind_ == Kind::host)
        result = std::pair{start_->team1, start_->team2};
    else if (kind_ == Kind::guest)
        result = std::pair{start_->team2, start_->team1};
    gone_ = Gone{message, result, may_return};
    if (may_return)
        lost_since_ = Clock::now();
}

void Online::handle(const net::NetEvent& event)
{
    using Kind = net::NetEvent::Kind;
    switch (event.kind) {
    case Kind::connected:
        peers_[event.peer] = Peer{event.address, Clock::now(), false};
        // The side that joined speaks first. A guest names the crew it chose, which lets a host
        // check a player who comes back; a host only notes the time and waits for the hello.
        if (kind_ != Online::Kind::host) {
            net::Hello hello;
            hello.rules = rules_;
            hello.role = kind_ == Online::Kind::watcher ? net::Role::watcher : net::Role::player;
            if (kind_ == Online::Kind::guest && choices_[1])
                hello.team = choices_[1]->team;
            send(event.peer, net::Channel::control, hello);
        }
        return;
    case Kind::disconnected:
        on_lost(event.peer, event.farewell == match_over);
        return;
    case Kind::received:
        break;
    }
    if (!peers_.contains(event.peer))
        return; // a peer already cut off
    // Only traffic with the other player counts, so the total printed by close leaves spectators
    // out.
    if (other_player() == event.peer)
        bytes_received += event.bytes.size();
    net::Message message;
    try {
        message = net::decode(event.bytes);
    } catch (const net::MessageError& e) {
        cut(event.peer, e.what());
        return;
    }
    on_message(event.peer, message);
}

// The host's reading of a message. The order of the tests is the protocol: one hello, before
// anything else; then a Leave from anyone; nothing more from a spectator; and from the guest its
// choice, frames and hashes. Whatever falls through is cut off. A cut erases the entry that `peer`
// refers to, so each one is followed by a return.
void Online::on_message(net::PeerId from, const net::Message& message)
{
    if (kind_ != Kind::host) {
        on_host_message(from, message);
        return;
    }
    Peer& peer = peers_.at(from);
    if (const auto* hello = std::get_if<net::Hello>(&message)) {
        if (peer.greeted)
            cut(from, "it said hello twice");
        else
            on_hello(from, *hello);
        return;
    }
    if (!peer.greeted) {
        cut(from, std::string("a ") + net::name_of(message) + " message before its hello");
        return;
    }
    if (std::holds_alternative<net::Leave>(message)) {
        // This must come before on_lost, which would record the guest as lost but able to return.
        // As gone_ is already set by then, that second call changes nothing, and nobody waits for
        // a player who left on purpose.
        if (guest_ == from && match_)
            other_gone("The other player left the match", false);
        on_lost(from);
        transport_->disconnect(from);
        return;
    }
    if (watchers_.contains(from)) {
        cut(from, std::string("a spectator sent a ") + net::name_of(message) + " message");
        return;
    }
    if (const auto* choice = std::get_if<net::Choice>(&message)) {
        // Side 1 is the guest's and side 0 the host's, so neither can choose for the other.
        if (choice->side != 1 || !TEAM.contains(choice->team)) {
            cut(from, "a choice for the host's side or of no crew");
            return;
        }
        // A guest's choice may cross the start on its way (a guest coming back sends its team
        // choice's before it hears of the match): it comes too late to count.
        if (!start_)
            choices_[1] = *choice;
        return;
    }
    if (on_match_message(from, message))
        return;
    cut(from, std::string("a ") + net::name_of(message) + " message, which a guest never sends");
}

// What a guest or watcher reads from its host. Until a matching Welcome sets host_, only a Welcome
// or a Refuse is accepted. A failure before the match goes to failure_, while one during it goes
// through other_gone, so that frames already received are still played.
void Online::on_host_message(net::PeerId from, const net::Message& message)
{
    if (const auto* welcome = std::get_if<net::Welcome>(&message)) {
        if (host_) {
            cut(from, "it welcomed twice");
            return;
        }
        if (welcome->protocol != net::protocol_version || welcome->rules != rules_) {
            failure_ = "The host plays protocol " + std::to_string(welcome->protocol) + " with rules " +
                       rules_text(welcome->rules) + "; this game plays protocol " +
                       std::to_string(net::protocol_version) + " with rules " + rules_text(rules_);
            transport_->disconnect(from);
            return;
        }
        host_ = from;
        peers_.at(from).greeted = true;
        // A choice made before the welcome was only stored, as choose had nobody to send it to;
        // the host gets it now.
        if (kind_ == Kind::guest && choices_[1])
            send(from, net::Channel::control, *choices_[1]);
        return;
    }
    if (const auto* refuse = std::get_if<net::Refuse>(&message)) {
        failure_ = "The host refused: " + refuse->reason;
        transport_->disconnect(from);
        return;
    }
    // This also holds while host_ is empty, since an empty optional differs from every id.
    if (host_ != from) {
        cut(from, std::string("a ") + net::name_of(message) + " message before its welcome");
        return;
    }
    if (const auto* choice = std::get_if<net::Choice>(&message)) {
        if (choice->side != 0 || !TEAM.contains(choice->team) || start_) {
            cut(from, "a choice for the guest's side, of no crew or after the start");
            return;
        }
        choices_[0] = *choice;
        return;
    }
    if (const auto* start = std::get_if<net::Start>(&message)) {
        // The crews must differ and be known here, as the match is set up from their names.
        if (start_ || !TEAM.contains(start->team1) || !TEAM.contains(start->team2) || start->team1 == start->team2) {
            cut(from, start_ ? "a second start" : "a start with crews this game does not have");
            return;
        }
        start_ = *start;
        return;
    }
    if (on_match_message(from, message))
        return;
    if (std::holds_alternative<net::Leave>(message)) {
        const std::string why = kind_ == Kind::guest ? "The other player left the match" : "The host left the match";
        if (match_)
            other_gone(why, false);
        else if (!closing_since_)
            failure_ = why;
        return;
    }
    cut(from, std::string("a ") + net::name_of(message) + " message, which a host never sends");
}

// Gives the reason to refuse a hello, or an empty text to accept it. The versions are compared
// first, so that a peer with other rules hears of that and not of a full match. A player finds a
// place while there is no guest and the match has not started, or after the start while a lost
// guest's place is open.
std::string Online::refusal(const net::Hello& hello) const
{
    if (hello.protocol != net::protocol_version || hello.rules != rules_)
        return "this game plays protocol " + std::to_string(net::protocol_version) + " with rules " +
               rules_text(rules_) + "; yours plays protocol " + std::to_string(hello.protocol) + " with rules " +
               rules_text(hello.rules);
    if (hello.role == net::Role::watcher)
        return watchers_.size() >= most_watchers
                   ? "the match has " + std::to_string(most_watchers) + " spectators already"
                   : "";
    if (guest_)
        return "the match has its two players";
    if (!start_)
        return "";
    if (!lost_since_)
        return "the match has begun";
    return "";
}

void Online::on_hello(net::PeerId from, const net::Hello& hello)
{
    Peer& peer = peers_.at(from);
    std::string refused = refusal(hello);
    // A guest coming back comes from where it played, with the crew it played, when it names one.
    const bool coming_back = hello.role == net::Role::player && start_ && lost_since_;
    if (refused.empty() && coming_back &&
        (address_only(peer.address) != guest_host_ || (!hello.team.empty() && hello.team != start_->team2)))
        refused = "only the player who left may take their place";
    if (!refused.empty()) {
        plat::log_warning("Refused " + peer.address + ": " + refused);
        send(from, net::Channel::control, net::Refuse{refused});
        transport_->disconnect(from);
        // Erased at once rather than on the disconnected event: handle then ignores whatever else
        // this peer sends, and on_lost does not know it any more.
        peers_.erase(from);
        return;
    }
    peer.greeted = true;
    send(from, net::Channel::control, net::Welcome{net::protocol_version, rules_});
    if (hello.role == net::Role::watcher) {
        watchers_.insert(from);
        if (start_)
            send_history(from);
        return;
    }
    guest_ = from;
    guest_host_ = address_only(peer.address);
    if (coming_back) {
        // Clearing both ends the rejoin window and lifts the pending stop, so step_frames goes on
        // with the match.
        lost_since_.reset();
        gone_.reset();
        send_history(from);
        // The history held this machine's frames not sent yet.
        if (match_)
            unsent_from_ = match_->record.frames.size();
        return;
    }
    // The host's choice may have been made before anyone was there to hear it, and choose sends
    // only changes.
    if (choices_[0])
        send(from, net::Channel::control, *choices_[0]);
}

// Handles the messages that either side may send during a match. False means that the message was
// neither frames nor a hash and the caller must judge it.
bool Online::on_match_message(net::PeerId from, const net::Message& message)
{
    if (const auto* frames = std::get_if<net::Frames>(&message)) {
        on_frames(from, *frames);
        return true;
    }
    if (const auto* hash = std::get_if<net::Hash>(&message)) {
        on_hash(*hash);
        return true;
    }
    return false;
}

// Stores received frames by number until step_frames plays them. Only the number of the first one
// is compared with what is played or waiting: with 120 frames played and 120 to 122 waiting, a
// message from 118 or from 121 is cut off and one from 123 is kept. An empty message is ignored.
void Online::on_frames(net::PeerId from, const net::Frames& frames)
{
    if (!match_ && !start_) {
        cut(from, "frames before the match");
        return;
    }
    // Frames may come between the start and attach; nothing is played by then, so they count from
    // 0.
    const std::uint32_t next = match_ ? static_cast<std::uint32_t>(match_->playback_position()) : 0;
    if (frames.frames.empty())
        return;
    if (frames.first < next || pending_.contains(frames.first)) {
        cut(from, "frames already played (" + std::to_string(frames.first) + ")");
        return;
    }
    // More than a long match's worth waiting is a flood, not a match.
    if (pending_.size() + frames.frames.size() > 60 * 60 * 60) {
        cut(from, "more frames than a match has");
        return;
    }
    for (std::size_t i = 0; i < frames.frames.size(); ++i)
        pending_[frames.first + static_cast<std::uint32_t>(i)] = frames.frames[i];
}

void Online::on_hash(const net::Hash& hash)
{
    // Seconds count from 1, and compare_hashes looks up index second - 1, which 0 would take out
    // of bounds.
    if (hash.second == 0)
        return;
    their_hashes_[hash.second] = hash.hash;
    if (their_hashes_.size() > 4096)
        their_hashes_.erase(their_hashes_.begin());
    compare_hashes();
}

// Compares each received hash once this machine has reached the same second, and forgets it when
// they agree. With three hashes of our own, second 3 is checked against index 2 while second 4
// waits for a later call. A difference stops the match with no result for either crew.
void Online::compare_hashes()
{
    if (!match_)
        return;
    const auto& ours = match_->record.hashes;
    for (auto it = their_hashes_.begin(); it != their_hashes_.end() && it->first <= ours.size();) {
        if (ours[it->first - 1] != it->second) {
            const std::string message = "The two machines no longer play the same match (second " +
                                        std::to_string(it->first) + "): it stops here";
            plat::log_error(message);
            throw OnlineStop{message, std::nullopt};
        }
        it = their_hashes_.erase(it);
    }
}

// Reached from a disconnected event, a Leave and cut, so it may run twice for one peer; the second
// run finds the peer unknown on a host, and gone_ or failure_ already set elsewhere. During a
// match the loss of the guest leaves room to return and the loss of the host does not. Before the
// match a lost guest takes its choice with it.
void Online::on_lost(net::PeerId peer, bool match_ended)
{
    const auto known = peers_.find(peer);
    // A host hears only of peers it knew; a guest also of the connection that never came about.
    if (known == peers_.end() && kind_ == Kind::host)
        return;
    if (known != peers_.end())
        peers_.erase(known);
    watchers_.erase(peer);
    if (closing_since_)
        return;
    // A peer whose match ended by itself has sent every frame of it: this match ends by itself too.
    const auto gone = [&](const char* lost, bool may_return) {
        if (match_ended)
            other_gone("The other machine's match has ended", false, false);
        else
            other_gone(lost, may_return);
    };
    if (kind_ == Kind::host && guest_ == peer) {
        guest_.reset();
        if (match_)
            gone("The other player is lost", true);
        else
            choices_[1].reset();
        return;
    }
    // An empty host_ stands for a connection that was never welcomed, which gives "Nobody answers"
    // instead of "The host is lost".
    if (kind_ != Kind::host && (host_ == peer || !host_)) {
        const bool was_welcomed = host_.has_value();
        host_.reset();
        if (match_)
            gone("The host is lost", false);
        else if (!failure_)
            failure_ = was_welcomed ? "The host is lost" : "Nobody answers at " + where_;
    }
}

// Tells the peer why, disconnects it and treats it as lost, in that order: the refusal has to be
// queued before the disconnect, and on_lost erases the peer. A reference into peers_ for this peer
// is dead afterwards.
void Online::cut(net::PeerId peer, const std::string& reason)
{
    const auto known = peers_.find(peer);
    const std::string address = known == peers_.end() ? "a peer" : known->second.address;
    plat::log_warning("Cut off " + address + ": " + reason);
    try {
        send(peer, net::Channel::control, net::Refuse{reason});
    } catch (const std::exception&) {
        // It is being cut off anyway.
    }
    transport_->disconnect(peer);
    // Nothing more it sends is read; what its loss means is decided now.
    on_lost(peer);
    if (kind_ != Kind::host && !failure_)
        failure_ = "The host broke the protocol: " + reason;
}

void Online::send(net::PeerId peer, net::Channel channel, const net::Message& message)
{
    const auto bytes = net::encode(message);
    if (other_player() == peer)
        bytes_sent += bytes.size();
    transport_->send(peer, channel, bytes);
}

// Keeps this side's choice and sends it only when it changed, so repeating the same choice costs
// no message. A watcher has no side, and after the start the choice is fixed; both are ignored.
void Online::choose(const std::string& team, Side who)
{
    const int side = local_side();
    if (side < 0 || side > 1 || start_)
        return;
    const net::Choice choice{static_cast<std::uint8_t>(side), team, who};
    auto& mine = choices_[static_cast<std::size_t>(side)];
    if (mine == choice)
        return;
    mine = choice;
    if (const auto other = other_player())
        send(*other, net::Channel::control, choice);
}

void Online::start(const net::Start& start)
{
    // Set before anything else, because other_gone does nothing while there is no start.
    start_ = start;
    // A guest lost between the Fight! button and the match may still come back to it.
    if (!guest_)
        other_gone("The other player is lost", true);
    if (guest_)
        send(*guest_, net::Channel::control, start);
    for (const net::PeerId w : watchers_)
        send(w, net::Channel::control, start);
    transport_->flush();
}

// Hands the start out once; later calls get nothing even though start_ stays set for refusals and
// histories.
std::optional<net::Start> Online::take_start()
{
    if (!start_ || start_taken_ || closing_since_)
        return std::nullopt;
    start_taken_ = true;
    return start_;
}

// Binds the running match, which must outlive its use here until close clears the pointer. Each
// side that is not this machine's gets a RemoteSide, so a watcher has two. The frames named in the
// start become history_: below that number even this side's own frames are replayed from the other
// machine and not decided again.
void Online::attach(Partie& match)
{
    match_ = &match;
    match_begun_ = Clock::now();
    match.online = true;
    history_ = start_ ? start_->frames : 0;
    for (int side = 0; side < 2; ++side)
        if (side != local_side())
            match.inputs[static_cast<std::size_t>(side)] = std::make_unique<RemoteSide>();
}

// Sends recorded frames `first` to `first + count - 1`, which must exist in the record of an
// attached match. They go in batches: 1200 frames make messages of 512, 512 and 176, and a count
// of 0 sends nothing.
void Online::send_frames(net::PeerId peer, std::uint32_t first, std::size_t count)
{
    const auto& frames = match_->record.frames;
    for (std::size_t done = 0; done < count;) {
        const std::size_t n = std::min(count - done, history_batch);
        net::Frames message;
        message.first = first + static_cast<std::uint32_t>(done);
        message.frames.assign(frames.begin() + message.first, frames.begin() + message.first + n);
        send(peer, net::Channel::inputs, message);
        done += n;
    }
}

// Brings a late watcher or a returning guest up to date: the start with the number of frames
// played, then these frames and the hash of each full second. Needs start_; when no match is
// attached yet, the start goes alone with 0 frames.
void Online::send_history(net::PeerId peer)
{
    net::Start start = *start_;
    start.frames = match_ ? static_cast<std::uint32_t>(match_->record.frames.size()) : 0;
    send(peer, net::Channel::control, start);
    if (match_) {
        send_frames(peer, 0, match_->record.frames.size());
        for (std::size_t k = 0; k < match_->record.hashes.size(); ++k)
            send(peer, net::Channel::inputs, net::Hash{static_cast<std::uint32_t>(k + 1), match_->record.hashes[k]});
    }
    transport_->flush();
}

// Index k of the record holds second k + 1. The counter moves on even when nobody is there to
// hear, as send_history gives all earlier hashes to whoever comes later.
void Online::send_new_hashes()
{
    const auto& hashes = match_->record.hashes;
    for (; hashes_sent_ < hashes.size(); ++hashes_sent_) {
        const net::Hash hash{static_cast<std::uint32_t>(hashes_sent_ + 1), hashes[hashes_sent_]};
        if (const auto other = other_player())
            send(*other, net::Channel::inputs, hash);
        if (kind_ == Kind::host)
            for (const net::PeerId w : watchers_)
                send(w, net::Channel::inputs, hash);
    }
}

void Online::step_match(Game& game, Partie& match)
{
    step_frames(game, match);
    if (gone_)
        draw_notice(status());
}

// Moves the match on by one call: read the network, then either decide a frame of this side's
// turn, replay received ones, or idle when there is nothing to play. It throws OnlineStop when the
// match cannot go on.
void Online::step_frames(Game& game, Partie& match)
{
    poll();
    // Whatever happens in this frame, the frames it stepped go to those who need them.
    const auto pass_on = [&] {
        const auto& frames = match.record.frames;
        if (kind_ == Kind::host) {
            // forwarded_ marks the frames spectators already have: at 300 with 302 recorded,
            // frames 300 and 301 go out.
            for (const net::PeerId w : watchers_)
                send_frames(w, static_cast<std::uint32_t>(forwarded_), frames.size() - forwarded_);
            forwarded_ = frames.size();
        }
        send_new_hashes();
        transport_->flush();
    };
    // This machine's frames go out three at a time (a message's own bytes cost more than a frame's),
    // and at once when the turn passes, or the match ends.
    const auto send_own = [&](bool now) {
        // With unsent_from_ at 300, a record of 302 frames waits and one of 303 sends 300 to 302;
        // `now` sends even a single frame. The mark moves on without a listener too, since a
        // returning guest gets the whole record.
        const std::size_t decided = match.record.frames.size();
        if (decided <= unsent_from_ || (!now && decided - unsent_from_ < frames_per_message))
            return;
        if (const auto other = other_player())
            send_frames(*other, static_cast<std::uint32_t>(unsent_from_), decided - unsent_from_);
        unsent_from_ = decided;
    };

    const auto next = [&] { return static_cast<std::uint32_t>(match.playback_position()); };
    // Counts the frames that can be played without a gap: with 50 next and 50, 51 and 53 waiting,
    // it gives 2. The walk needs the keys in ascending order.
    const auto contiguous = [&] {
        std::size_t n = 0;
        for (auto it = pending_.find(next()); it != pending_.end() && it->first == next() + n; ++it)
            ++n;
        return n;
    };
    const int local = local_side();
    // Once the frames the other machine sent before it went are played, the match stops here.
    if (gone_ && contiguous() == 0 &&
        !(gone_->may_return && lost_since_ && Clock::now() - *lost_since_ < rejoin_window))
        throw OnlineStop{gone_->may_return ? "The other player did not come back" : gone_->message, gone_->result};
    try {
        // This machine decides a frame only when the turn is its own, the frame lies past the
        // history and none was received for it. A watcher's negative side keeps it from ever
        // deciding one.
        if (!pending_.contains(next()) && local >= 0 && next() >= history_ && match.turn_side() == local) {
            stalled_since_.reset();
            playing_out_ = false;
            match.Update(game);
            // Once the turn has passed, the other machine waits for these last frames, so they do
            // not wait for a full three.
            send_own(match.turn_side() != local);
            pass_on();
            compare_hashes();
            return;
        }
        const std::size_t ready = contiguous();
        const auto now = Clock::now();
        // Without the next frame the match must not step, or the machines would part; it idles,
        // and the time is noted for the playout and longest_stall.
        if (ready == 0) {
            if (!stalled_since_)
                stalled_since_ = now;
            playing_out_ = false;
            match.idle();
            return;
        }
        // After a stall the frames wait out the playout, unless enough have come already.
        if (!playing_out_) {
            // Right after this machine's own turn no stall is noted yet, so the wait starts here.
            // One or two ready frames are held until `playout` has passed since then, which gives
            // later ones time to arrive; three start at once.
            if (!stalled_since_)
                stalled_since_ = now;
            if (ready < 3 && now - *stalled_since_ < playout) {
                match.idle();
                return;
            }
            longest_stall = std::max(longest_stall,
                                     std::chrono::duration_cast<std::chrono::milliseconds>(now - *stalled_since_));
            stalled_since_.reset();
            playing_out_ = true;
        }
        // One frame a frame; two while the buffer runs long; many while catching up.
        const std::size_t steps = ready > 60 ? std::min<std::size_t>(ready, 16) : ready > 6 ? 2 : 1;
        for (std::size_t i = 0; i < steps; ++i) {
            // The position and the turn are asked again for each frame, as playing the one before
            // may have passed the turn.
            const std::uint32_t n = next();
            const auto it = pending_.find(n);
            // The other machine decides only the frames of its own side's actions; the host is
            // trusted with everything it sends (the match so far, to one catching up).
            if (kind_ == Kind::host && match.turn_side() != 1) {
                if (guest_)
                    cut(*guest_, "a frame out of turn (" + std::to_string(n) + ")");
                pending_.clear();
                return;
            }
            const FrameInput frame = std::move(it->second);
            pending_.erase(it);
            match.play(game, frame);
        }
        unsent_from_ = match.record.frames.size(); // none of these is this machine's to send
        pass_on();
        compare_hashes();
    } catch (...) {
        // An exception may end the match in mid batch. What this machine decided is still sent,
        // however few frames, so that the other one can play up to the same end.
        send_own(true);
        pass_on();
        throw;
    }
}

// Ends the connection for good; a second call does nothing. With closing_since_ set, later losses
// are no longer reported. The farewell match_over tells the peers that the match ended by itself,
// which their on_lost does not take for a lost player.
void Online::close(bool match_ended)
{
    if (closing_since_)
        return;
    closing_since_ = Clock::now();
    if (match_) {
        // What the match cost the network, on standard output for whoever measures it.
        const double seconds = std::chrono::duration<double>(*closing_since_ - match_begun_).count();
        std::printf("online match: %.0f s, %llu bytes sent and %llu received, longest wait for the other "
                    "machine's frames %lld ms\n",
                    seconds, static_cast<unsigned long long>(bytes_sent), static_cast<unsigned long long>(bytes_received),
                    static_cast<long long>(longest_stall.count()));
        std::fflush(stdout);
    }
    // Cleared so that nothing that still arrives touches the match after it is gone.
    match_ = nullptr; // it ends with this frame
    for (const auto& [id, peer] : peers_)
        transport_->disconnect(id, match_ended ? match_over : 0);
    transport_->flush();
}

// peers_ empties only as poll handles the disconnected events, so poll must go on being called
// after close; after 5 s the wait is given up.
bool Online::closed() const
{
    return closing_since_ && (peers_.empty() || Clock::now() - *closing_since_ > std::chrono::seconds(5));
}

// Says Leave before disconnecting, so that the other side takes it as a departure and does not
// keep the place open for a return. Peers that were never greeted get neither, as a Leave before
// the hello would be cut off.
void Online::leave()
{
    for (const auto& [id, peer] : peers_)
        if (peer.greeted) {
            send(id, net::Channel::control, net::Leave{});
            transport_->disconnect(id);
        }
    transport_->flush();
}
