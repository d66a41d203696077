/*
 * Provides input test doubles: a log that keeps its lines, a hardware source whose keys, pointer
 * and game devices the test sets directly, and a game source that reads from and records into the
 * InputTestGame it was opened for. InputTestSource owns each InputTestGame through a unique_ptr,
 * so references held by game sources, or returned by AddGame, stay valid as more games are added.
 * A descriptor carries the game's index in identifier[0], and OpenGameDevice uses that index to
 * find the game again.
 */
#pragma once

#include "core/base/nLog.h"
#include "platform/nHIDDescriptor.h"
#include "platform/nHIDGameSource.h"
#include "platform/nHIDSource.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

// A log that keeps its lines, installed for the fixture's lifetime.
class InputTestLog : public nLog
{
public:
    // Installs itself as the global log for its lifetime and clears the global on destruction, so
    // only one of these should live at a time.
    InputTestLog() { nLogHolder::Set(this); }
    ~InputTestLog() override { nLogHolder::Set(nullptr); }

    // The level argument is ignored; every line is kept.
    void Output(const char* line, uint8_t) override { lines.emplace_back(line); }

    std::vector<std::string> lines;
};

// A game device as a scripted source describes it, and what its device did to it.
struct InputTestGame
{
    std::string name;
    bool forceFeedback = false;
    // opens, autoCentreOff, effect and readable are the scripted answers to OpenGameDevice,
    // DisableAutoCentre, CreateConstantForce and Read.
    bool opens = true;
    bool autoCentreOff = true;
    bool effect = true;
    bool readable = true;
    nHIDGameState state;

    // These record what the device did: started is set by StartConstantForce, and forces receives
    // each magnitude in the order sent.
    bool started = false;
    std::vector<int> forces;
};

class InputTestGameSource : public nHIDGameSource
{
public:
    explicit InputTestGameSource(InputTestGame& game) : m_game(game) {}

    bool Read(nHIDGameState& state) override
    {
        // When the game is not readable, the caller's state is left untouched and false is
        // returned.
        if (m_game.readable)
            state = m_game.state;
        return m_game.readable;
    }
    bool DisableAutoCentre() override { return m_game.autoCentreOff; }
    bool CreateConstantForce() override { return m_game.effect; }
    void StartConstantForce() override { m_game.started = true; }
    void SetConstantForce(int magnitude) override { m_game.forces.push_back(magnitude); }

private:
    // Refers to a game owned by InputTestSource::games, which must outlive this source.
    InputTestGame& m_game;
};

// Hardware state set by the test: held keys, the pointer and the attached game devices
// (identified by their index in the first identifier byte).
class InputTestSource : public nHIDSource
{
public:
    bool Open(void* window) override
    {
        openedWith = window;
        return opens;
    }
    void Update() override { ++updates; }
    nHIDKeyState PollKeys() override
    {
        nHIDKeyState keys;
        // Copies the whole key array, so the returned state reflects the keys as they are held at
        // the moment of the call.
        std::memcpy(keys.down, down, sizeof(down));
        return keys;
    }
    nHIDPointerState PollPointer() override { return pointer; }
    int GetGameDeviceCount() const override { return int(games.size()); }
    bool DescribeGameDevice(int index, nHIDDescriptor& descriptor) const override
    {
        // at() throws for an index out of range. The name points into the game's string, so it
        // stays valid only while the game and its name are unchanged.
        const InputTestGame& game = *games.at(index);
        descriptor.name = game.name.c_str();
        descriptor.flags = game.forceFeedback ? nHIDDescriptor::FlagForceFeedback : 0;
        descriptor.identifier[0] = uint8_t(index);
        return true;
    }
    std::unique_ptr<nHIDGameSource> OpenGameDevice(const nHIDDescriptor& descriptor) override
    {
        const size_t index = descriptor.identifier[0];
        // Returns null for an index with no game, or for a game whose opens flag is false.
        if (index >= games.size() || !games[index]->opens)
            return nullptr;
        return std::make_unique<InputTestGameSource>(*games[index]);
    }

    void Hold(std::initializer_list<nHIDSourceKey> keys, bool held = true)
    {
        // Passing held as false releases just the keys listed.
        for (nHIDSourceKey key : keys)
            down[key] = held;
    }
    void ReleaseAll() { std::memset(down, 0, sizeof(down)); }
    InputTestGame& AddGame(const char* name)
    {
        // A unique_ptr keeps the returned reference valid even when the vector reallocates.
        games.push_back(std::make_unique<InputTestGame>());
        games.back()->name = name;
        return *games.back();
    }

    // Indexed by nHIDSourceKey.
    bool down[SourceKeyCount] = {};
    nHIDPointerState pointer;
    std::vector<std::unique_ptr<InputTestGame>> games;
    bool opens = true;
    void* openedWith = nullptr;
    int updates = 0;
};
