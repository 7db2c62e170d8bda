#include "audio/MixeurAudio.hpp"

#include "platform/Log.hpp"
#include "settings/Settings.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>

double MixeurAudio::volume_musique = 0;
double MixeurAudio::volume_effect = 0;
generator* MixeurAudio::gn = nullptr;
std::chrono::milliseconds MixeurAudio::chunk_wait_limit{1000};

namespace {

using Clock = std::chrono::steady_clock;

// A worker chunk made playable: SDL_mixer reads the bytes in place, so both live here until the
// channel is done with them.
struct MusicChunk {
    Mix_Chunk chunk{};
    std::vector<std::uint8_t> bytes;
};

struct LoopingEffect {
    int channel;
    Mix_Chunk* chunk;
    unsigned long id;
};

struct State {
    bool tried = false;
    bool open = false;
    int frequency = 44100;
    int channels = 2;
    std::map<std::string, Mix_Chunk*> effects; // null: could not be loaded (already logged)
    std::set<std::string> failed_music;
    Mix_Music* music = nullptr;
    Mix_Music* queued_music = nullptr;
    MixeurAudio::MusicPiece music_piece;
    MixeurAudio::MusicPiece queued_piece;
    std::vector<std::unique_ptr<MusicChunk>> music_chunks;
    std::vector<LoopingEffect> loops;
    unsigned long next_loop_id = 1;
    // The loaded JSON form of each volume, so a value read as 1 is written back as 1, not 1.0.
    nlohmann::ordered_json musique_json;
    nlohmann::ordered_json effect_json;
    bool stalled = false;
    Clock::time_point last_restart{};
};

// Never destroyed: at exit the audio thread may still run, and close() is the orderly way down.
State& state()
{
    static State* s = new State;
    return *s;
}

// Shared with the audio thread. The channel-finished callback moves the queued chunk to
// `playing` before it clears `queued`, so a chunk seen in neither is one SDL_mixer is done with.
std::atomic<Mix_Chunk*> queued_chunk{nullptr};
std::atomic<Mix_Chunk*> playing_chunk{nullptr};

int to_mixer_volume(double v)
{
    if (!(v > 0))
        return 0;
    if (v >= 1)
        return MIX_MAX_VOLUME;
    return static_cast<int>(v * MIX_MAX_VOLUME);
}

// Runs on the audio thread (or inside a halt on the main thread), with SDL_mixer's lock held.
void on_channel_finished(int channel)
{
    if (channel != MixeurAudio::music_channel)
        return;
    Mix_Chunk* next = queued_chunk.load();
    if (!next)
        return;
    playing_chunk.store(next);
    if (queued_chunk.compare_exchange_strong(next, nullptr))
        Mix_PlayChannel(MixeurAudio::music_channel, next, 0);
}

bool ensure_open()
{
    State& s = state();
    if (!s.tried) {
        if (MixeurAudio::gn)
            return MixeurAudio::open(MixeurAudio::gn->musique_original.frame_rate(),
                                     MixeurAudio::gn->musique_original.channels());
        return MixeurAudio::open(44100, 2);
    }
    return s.open;
}

Mix_Chunk* effect_chunk(const std::filesystem::path& file)
{
    State& s = state();
    const std::string key = file.string();
    auto it = s.effects.find(key);
    if (it != s.effects.end())
        return it->second;
    Mix_Chunk* chunk = Mix_LoadWAV(key.c_str());
    if (!chunk)
        plat::log_error("Cannot load sound '" + key + "': " + Mix_GetError() + "; it will not be played");
    s.effects.emplace(key, chunk);
    return chunk;
}

int idle_channel()
{
    for (int i = 0; i < MixeurAudio::channel_count; ++i)
        if (!Mix_Playing(i))
            return i;
    return MixeurAudio::fallback_channel;
}

// Frees the worker chunks SDL_mixer no longer reads.
void release_finished_chunks()
{
    auto& chunks = state().music_chunks;
    const Mix_Chunk* queued = queued_chunk.load();
    const Mix_Chunk* playing = playing_chunk.load();
    std::erase_if(chunks, [&](const std::unique_ptr<MusicChunk>& c) {
        return &c->chunk != queued && &c->chunk != playing;
    });
}

// Plays the queued chunk now, unless the channel's callback took it first.
void start_queued_chunk()
{
    Mix_Chunk* chunk = queued_chunk.exchange(nullptr);
    if (!chunk)
        return;
    playing_chunk.store(chunk);
    Mix_PlayChannel(MixeurAudio::music_channel, chunk, 0);
}

// Stops the music channel for good: its queued chunk must not start from the halt's callback.
void halt_music_channel()
{
    queued_chunk.store(nullptr);
    Mix_HaltChannel(MixeurAudio::music_channel);
    playing_chunk.store(nullptr);
    release_finished_chunks();
}

// A volume from the file as it stands, or 1 when it lies outside 0 to 1.
nlohmann::ordered_json volume_from(const nlohmann::ordered_json& value)
{
    if (value.is_number() && value.get<double>() >= 0 && value.get<double>() <= 1)
        return value;
    return 1;
}

nlohmann::ordered_json volume_json(double value, const nlohmann::ordered_json& loaded)
{
    if (loaded.is_number() && loaded.get<double>() == value)
        return loaded;
    return value;
}

void restart_worker(const char* why)
{
    State& s = state();
    if (!s.stalled)
        plat::log_warning(std::string("The music worker ") + why + "; starting it again, the music is silent meanwhile");
    s.stalled = true;
    s.last_restart = Clock::now();
    MixeurAudio::gn->reset();
}

// The worker's next chunk, or nothing when it cannot give one now.
std::optional<MusicQueue::Item> next_chunk()
{
    State& s = state();
    generator& g = *MixeurAudio::gn;
    const bool may_restart = Clock::now() - s.last_restart >= std::chrono::seconds(1);
    if (!g.worker_running()) {
        if (may_restart)
            restart_worker("has stopped");
        return g.Sounds_buffer.get_nowait();
    }
    if (s.stalled) {
        auto item = g.Sounds_buffer.get_nowait();
        if (item)
            s.stalled = false;
        else if (may_restart)
            restart_worker("gives no music");
        return item;
    }
    auto item = g.Sounds_buffer.get(MixeurAudio::chunk_wait_limit);
    if (!item)
        restart_worker("gave no music for a second");
    return item;
}

} // namespace

void MixeurAudio::stay_silent()
{
    State& s = state();
    if (!s.open)
        s.tried = true;
}

bool MixeurAudio::open(int frequency, int channels)
{
    State& s = state();
    if (s.open)
        return true;
    s.tried = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        plat::log_warning(std::string("No audio: ") + SDL_GetError() + "; the game runs silent");
        return false;
    }
    Mix_Init(MIX_INIT_MP3);
    // No allowed changes: SDL converts to the device, and the worker's raw chunks stay valid.
    if (Mix_OpenAudioDevice(frequency, AUDIO_S16SYS, channels, 1024, nullptr, 0) != 0) {
        plat::log_warning(std::string("No audio device: ") + Mix_GetError() + "; the game runs silent");
        return false;
    }
    Mix_AllocateChannels(channel_count);
    Mix_ChannelFinished(on_channel_finished);
    s.open = true;
    s.frequency = frequency;
    s.channels = channels;
    return true;
}

bool MixeurAudio::is_open() { return state().open; }

void MixeurAudio::close()
{
    State& s = state();
    if (s.open) {
        queued_chunk.store(nullptr);
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        Mix_ChannelFinished(nullptr);
        Mix_CloseAudio();
        for (auto& [path, chunk] : s.effects)
            if (chunk)
                Mix_FreeChunk(chunk);
        if (s.music)
            Mix_FreeMusic(s.music);
        if (s.queued_music)
            Mix_FreeMusic(s.queued_music);
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    playing_chunk.store(nullptr);
    // Stop functions may outlive the device (a weapon dropped later): a loop of the next device
    // never takes the number of one they still name.
    const unsigned long next_loop_id = s.next_loop_id;
    s = State{};
    s.next_loop_id = next_loop_id;
}

void MixeurAudio::load(const std::filesystem::path& root)
{
    State& s = state();
    const auto document = SettingsFile::load_document(root);
    s.musique_json = volume_from(document["volume_musique"]);
    s.effect_json = volume_from(document["volume_effect"]);
    volume_musique = s.musique_json.get<double>();
    volume_effect = s.effect_json.get<double>();
    save(root);
    update_volume();
}

void MixeurAudio::set_volume(bool music, vellum::Number value)
{
    State& s = state();
    const nlohmann::ordered_json form = value.is_whole() ? nlohmann::ordered_json(value.to_int())
                                                         : nlohmann::ordered_json(value.as_double());
    (music ? volume_musique : volume_effect) = value.as_double();
    (music ? s.musique_json : s.effect_json) = form;
}

void MixeurAudio::save(const std::filesystem::path& root)
{
    State& s = state();
    auto document = SettingsFile::load_document(root);
    document["volume_effect"] = volume_json(volume_effect, s.effect_json);
    document["volume_musique"] = volume_json(volume_musique, s.musique_json);
    try {
        SettingsFile::save_document(root, document);
    } catch (const std::exception& e) {
        // The volume still applies until the game ends; the log says why it was not kept.
        plat::log_error(std::string("Cannot save the volumes: ") + e.what());
    }
}

void MixeurAudio::set_musique(const std::filesystem::path& file, bool loops, bool queue)
{
    if (!ensure_open())
        return;
    State& s = state();
    Mix_VolumeMusic(to_mixer_volume(volume_musique));
    const std::string key = file.string();
    if (s.failed_music.count(key))
        return;
    Mix_Music* music = Mix_LoadMUS(key.c_str());
    if (!music) {
        plat::log_error("Cannot load music '" + key + "': " + Mix_GetError() + "; it will not be played");
        s.failed_music.insert(key);
        return;
    }
    if (queue && Mix_PlayingMusic()) {
        if (s.queued_music)
            Mix_FreeMusic(s.queued_music);
        s.queued_music = music;
        s.queued_piece = {file, loops};
        return;
    }
    if (s.queued_music) {
        Mix_FreeMusic(s.queued_music);
        s.queued_music = nullptr;
    }
    Mix_HaltMusic();
    if (s.music)
        Mix_FreeMusic(s.music);
    s.music = music;
    s.music_piece = {file, loops};
    Mix_PlayMusic(music, loops ? -1 : 0);
}

void MixeurAudio::pump()
{
    State& s = state();
    if (!s.open)
        return;
    if (s.queued_music && !Mix_PlayingMusic()) {
        if (s.music)
            Mix_FreeMusic(s.music);
        s.music = std::exchange(s.queued_music, nullptr);
        s.music_piece = s.queued_piece;
        Mix_PlayMusic(s.music, s.music_piece.loops ? -1 : 0);
    }
    release_finished_chunks();
}

void MixeurAudio::update_musique()
{
    State& s = state();
    if (!s.open || !gn)
        return;
    pump();
    Mix_Volume(music_channel, to_mixer_volume(volume_musique));

    // A chunk never lasts more than half a second: anything longer is an effect that landed here.
    const auto half_second = static_cast<Uint32>(s.frequency / 2) * static_cast<Uint32>(s.channels) * 2;
    if (Mix_Playing(music_channel)) {
        const Mix_Chunk* current = Mix_GetChunk(music_channel);
        if (current && current->alen > half_second)
            Mix_HaltChannel(music_channel);
    }

    // A chunk queued just as the one before it ended waits on an idle channel: it goes first.
    if (!Mix_Playing(music_channel))
        start_queued_chunk();
    if (Mix_Playing(music_channel) && queued_chunk.load()) {
        release_finished_chunks();
        return;
    }
    auto item = next_chunk();
    if (!item)
        return;
    auto owned = std::make_unique<MusicChunk>();
    owned->bytes = std::move(item->bytes);
    owned->chunk.allocated = 0;
    owned->chunk.abuf = owned->bytes.data();
    owned->chunk.alen = static_cast<Uint32>(owned->bytes.size());
    owned->chunk.volume = MIX_MAX_VOLUME;
    queued_chunk.store(&owned->chunk);
    s.music_chunks.push_back(std::move(owned));
    // Queued first, then checked: if the channel ends from now on, its callback starts the chunk;
    // if it is idle already, we do. The exchange lets only one of the two start it.
    if (!Mix_Playing(music_channel))
        start_queued_chunk();
    release_finished_chunks();
}

void MixeurAudio::play_effect(const std::filesystem::path& file, double factor)
{
    if (!ensure_open())
        return;
    const int channel = idle_channel();
    Mix_Volume(channel, to_mixer_volume(factor * volume_effect));
    Mix_Chunk* chunk = effect_chunk(file);
    if (!chunk)
        return;
    Mix_PlayChannel(channel, chunk, 0);
}

std::function<void()> MixeurAudio::play_until_Stop(const std::filesystem::path& file, double factor)
{
    if (!ensure_open())
        return [] {};
    State& s = state();
    const int channel = idle_channel();
    Mix_Volume(channel, to_mixer_volume(factor * volume_effect));
    Mix_Chunk* chunk = effect_chunk(file);
    if (!chunk)
        return [] {};
    Mix_PlayChannel(channel, chunk, -1);
    const unsigned long id = s.next_loop_id++;
    s.loops.push_back(LoopingEffect{channel, chunk, id});
    return [id] {
        auto& loops = state().loops;
        auto it = std::find_if(loops.begin(), loops.end(), [id](const LoopingEffect& l) { return l.id == id; });
        if (it == loops.end())
            return; // already stopped
        // The channel may carry another sound by now (after a stop of all effects): leave that one.
        if (Mix_Playing(it->channel) && Mix_GetChunk(it->channel) == it->chunk)
            Mix_HaltChannel(it->channel);
        loops.erase(it);
    };
}

void MixeurAudio::stop(std::string_view selector)
{
    State& s = state();
    if (!s.open)
        return;
    const bool all = selector == "all";
    if (all || selector == "music") {
        if (s.queued_music) {
            Mix_FreeMusic(s.queued_music);
            s.queued_music = nullptr;
        }
        Mix_HaltMusic();
        halt_music_channel();
    }
    if (all || selector == "effect") {
        queued_chunk.store(nullptr);
        Mix_HaltChannel(-1);
        playing_chunk.store(nullptr);
        release_finished_chunks();
    }
}

void MixeurAudio::update_volume()
{
    State& s = state();
    if (!s.open)
        return;
    Mix_VolumeMusic(to_mixer_volume(volume_musique));
    Mix_Volume(music_channel, to_mixer_volume(volume_musique));
    for (const auto& loop : s.loops)
        Mix_Volume(loop.channel, to_mixer_volume(volume_effect));
}

std::optional<MixeurAudio::MusicPiece> MixeurAudio::music_playing()
{
    const State& s = state();
    if (!s.open || !s.music || !Mix_PlayingMusic())
        return std::nullopt;
    return s.music_piece;
}

std::optional<MixeurAudio::MusicPiece> MixeurAudio::music_queued()
{
    const State& s = state();
    if (!s.open || !s.queued_music)
        return std::nullopt;
    return s.queued_piece;
}

std::vector<int> MixeurAudio::looping_channels()
{
    std::vector<int> channels;
    for (const auto& loop : state().loops)
        channels.push_back(loop.channel);
    return channels;
}

int MixeurAudio::channel_volume(int channel) { return state().open ? Mix_Volume(channel, -1) : 0; }

int MixeurAudio::music_volume() { return state().open ? Mix_VolumeMusic(-1) : 0; }

bool MixeurAudio::music_stalled() { return state().stalled; }
