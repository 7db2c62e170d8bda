/*
 * Carries bytes between machines over ENet, behind the Transport interface. Both listen and
 * connect start the library, create an ENet host and hand it to an EnetTransport, which owns it
 * from then on. Polling turns ENet's events into NetEvents and is also where peers_ gains and
 * loses its entries, so send and disconnect reach only a peer whose connected event has been
 * polled and whose disconnected event has not. The parsing functions turn text into a port or an
 * endpoint and throw on anything malformed.
 */
#include "net/Transport.hpp"

#include <enet/enet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>

namespace net {

namespace {

// When the lambda throws, call_once leaves the flag unset, so the next listen or connect tries the
// library again. The shutdown is registered only after a start that worked.
void start_enet()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (enet_initialize() != 0)
            throw std::runtime_error("cannot start the network library");
        std::atexit(enet_deinitialize);
    });
}

std::string address_text(const ENetAddress& a)
{
    char ip[64] = {};
    if (enet_address_get_host_ip(&a, ip, sizeof ip) != 0)
        return "?";
    return std::string(ip) + ":" + std::to_string(a.port);
}

class EnetTransport final : public Transport {
public:
    explicit EnetTransport(ENetHost* host) : host_(host)
    {
        // These bound what one peer can make this host hold: 80 KiB for a single packet, 4 MiB for
        // data waiting to be delivered.
        host_->maximumPacketSize = largest_packet;
        host_->maximumWaitingData = 4 << 20;
    }
    ~EnetTransport() override
    {
        // Peers still connected hear a goodbye rather than waiting for their silence limit.
        for (const auto& [id, peer] : peers_)
            enet_peer_disconnect_now(peer, 0);
        enet_host_flush(host_);
        enet_host_destroy(host_);
    }
    EnetTransport(const EnetTransport&) = delete;
    EnetTransport& operator=(const EnetTransport&) = delete;

    std::optional<NetEvent> poll(std::chrono::milliseconds wait) override
    {
        ENetEvent e;
        // A negative wait counts as zero; cast to an unsigned number, -1 ms would become a wait of
        // some 49 days.
        const int got = enet_host_service(host_, &e, static_cast<enet_uint32>(std::max<long long>(0, wait.count())));
        if (got < 0)
            throw std::runtime_error("the network failed while waiting for messages");
        if (got == 0)
            return std::nullopt;
        NetEvent out;
        switch (e.type) {
        case ENET_EVENT_TYPE_CONNECT: {
            const PeerId id = next_id_++;
            // The id is kept in the ENet peer's own data pointer, so that later events give it
            // back without a search through peers_.
            e.peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
            // The 0 keeps ENet's default retry limit; the other two put the loss of a silent peer
            // between 1000 ms and silence_limit.
            enet_peer_timeout(e.peer, 0, 1000, static_cast<enet_uint32>(silence_limit.count()));
            peers_[id] = e.peer;
            out.kind = NetEvent::Kind::connected;
            out.peer = id;
            out.address = address_text(e.peer->address);
            return out;
        }
        case ENET_EVENT_TYPE_RECEIVE:
            out.kind = NetEvent::Kind::received;
            out.peer = id_of(e.peer);
            out.channel = static_cast<Channel>(e.channelID < channel_count ? e.channelID : 0);
            // The bytes are copied because a received packet is the receiver's to free, which
            // happens just below.
            out.bytes.assign(e.packet->data, e.packet->data + e.packet->dataLength);
            out.address = address_text(e.peer->address);
            enet_packet_destroy(e.packet);
            return out;
        case ENET_EVENT_TYPE_DISCONNECT:
            out.kind = NetEvent::Kind::disconnected;
            // A connection attempt that never succeeded has no id in its data and is reported as
            // peer 0; ids handed out start at 1.
            out.peer = id_of(e.peer);
            out.address = address_text(e.peer->address);
            out.farewell = e.data;
            peers_.erase(out.peer);
            // ENet uses its peer slots again, so the old id must not stay behind for the next
            // connection.
            e.peer->data = nullptr;
            return out;
        case ENET_EVENT_TYPE_NONE:
            break;
        }
        return std::nullopt;
    }

    void send(PeerId peer, Channel channel, std::span<const std::uint8_t> bytes) override
    {
        const auto it = peers_.find(peer);
        if (it == peers_.end())
            return;
        // A peer on its way out takes nothing more; its disconnected event follows.
        if (it->second->state != ENET_PEER_STATE_CONNECTED)
            return;
        const enet_uint32 flags = channel == Channel::chatter ? 0 : ENET_PACKET_FLAG_RELIABLE;
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), flags);
        // enet_peer_send takes the packet over only when it succeeds; after a failure it is still
        // this code's to free.
        if (!packet || enet_peer_send(it->second, static_cast<enet_uint8>(channel), packet) != 0) {
            if (packet)
                enet_packet_destroy(packet);
            throw std::runtime_error("cannot queue a message of " + std::to_string(bytes.size()) + " bytes for " +
                                     address_text(it->second->address));
        }
    }

    void disconnect(PeerId peer, std::uint32_t farewell) override
    {
        // The "later" variant lets queued packets go out first, so a refusal sent just before is
        // not lost to the disconnect. The entry stays in peers_ until the disconnected event is
        // polled.
        if (const auto it = peers_.find(peer); it != peers_.end())
            enet_peer_disconnect_later(it->second, farewell);
    }

    void flush() override { enet_host_flush(host_); }

    std::uint16_t port() const override { return host_->address.port; }

private:
    PeerId id_of(ENetPeer* peer) const
    {
        return static_cast<PeerId>(reinterpret_cast<std::uintptr_t>(peer->data));
    }

    ENetHost* host_;
    std::map<PeerId, ENetPeer*> peers_;
    PeerId next_id_ = 1;
};

// The number must fill all of `digits`: "80x" stops at the x and is refused, and 70000 is read but
// lies outside the range. `whole` serves only the error text.
std::uint16_t port_of(std::string_view digits, std::string_view whole)
{
    unsigned value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || value == 0 || value > 65535)
        throw std::invalid_argument("'" + std::string(whole) + "' has no port between 1 and 65535");
    return static_cast<std::uint16_t>(value);
}

} // namespace

std::uint16_t parse_port(std::string_view text) { return port_of(text, text); }

Endpoint parse_endpoint(std::string_view text)
{
    Endpoint out;
    std::string_view host = text;
    // The last colon splits the text: "host:5000" gives port 5000, "host" keeps the default, and
    // "host:" throws because its port is empty. An IPv6 address leaves a colon in `host` and fails
    // the character check below.
    if (const auto colon = text.rfind(':'); colon != std::string_view::npos) {
        host = text.substr(0, colon);
        out.port = port_of(text.substr(colon + 1), text);
    }
    if (host.empty() || host.size() > 253)
        throw std::invalid_argument("'" + std::string(text) + "' names no address");
    for (const char c : host)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-'))
            throw std::invalid_argument("'" + std::string(text) + "' is no address[:port]");
    out.host = host;
    return out;
}

std::unique_ptr<Transport> listen(std::uint16_t port, std::size_t peers, bool loopback_only)
{
    start_enet();
    ENetAddress address{};
    // ENet takes the address in network byte order but the port in the machine's own, so only the
    // address goes through htonl.
    address.host = loopback_only ? htonl(INADDR_LOOPBACK) : ENET_HOST_ANY;
    address.port = port;
    ENetHost* host = enet_host_create(&address, peers, channel_count, 0, 0);
    if (!host)
        throw std::runtime_error("cannot listen on port " + std::to_string(port) +
                                 " (is another program using it?)");
    return std::make_unique<EnetTransport>(host);
}

std::unique_ptr<Transport> connect(const Endpoint& to)
{
    start_enet();
    ENetAddress address{};
    if (enet_address_set_host(&address, to.host.c_str()) != 0)
        throw std::runtime_error("cannot find the address " + to.host);
    address.port = to.port;
    ENetHost* host = enet_host_create(nullptr, 1, channel_count, 0, 0);
    if (!host)
        throw std::runtime_error("cannot open a network connection");
    // From here the transport owns `host`, so the throw below destroys it too.
    auto transport = std::make_unique<EnetTransport>(host);
    ENetPeer* peer = enet_host_connect(host, &address, channel_count, 0);
    if (!peer)
        throw std::runtime_error("cannot connect to " + to.host + ":" + std::to_string(to.port));
    // Nobody answering is known within the silence limit too.
    enet_peer_timeout(peer, 0, 1000, static_cast<enet_uint32>(silence_limit.count()));
    return transport;
}

std::vector<std::string> local_addresses()
{
    std::vector<std::string> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return out;
    for (const ifaddrs* a = list; a; a = a->ifa_next) {
        // An interface without an address is listed with a null pointer.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET)
            continue;
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        // In host order the top byte is the first number of the address, so this skips the whole
        // 127 block.
        if (ntohl(in->sin_addr.s_addr) >> 24 == 127)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
            out.emplace_back(text);
    }
    freeifaddrs(list);
    return out;
}

} // namespace net
