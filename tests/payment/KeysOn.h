#pragma once

#include "access/AccessMode.h"
#include "access/Speaker.h"
#include "core/settings/AccessSettings.h"

#include <QStringList>
#include <memory>

// A voice whose words are said when the test says so.
struct HeldVoice : Speaker
{
    void say(const QString &line, bool, SpeechKind) override { lines << line; }
    void setRate(double) override {}
    void setVolume(double) override {}
    bool quiet() const override { return !speaking; }
    QStringList lines;
    bool speaking = true;
};

// The barrier-free mode on, its words said by a held voice, for one test (or one case of it).
struct KeysOn
{
    KeysOn()
    {
        accessSettings().Use = true;
        auto held = std::make_unique<HeldVoice>();
        voice = held.get();
        accessMode().setSpeaker(std::move(held));
        accessMode().attach(nullptr, nullptr, {});
        accessMode().enter();
    }
    ~KeysOn()
    {
        accessMode().leave();
        accessMode().setSpeaker(std::make_unique<RecordingSpeaker>());
    }
    KeysOn(const KeysOn &) = delete;
    KeysOn &operator=(const KeysOn &) = delete;
    HeldVoice *voice = nullptr;
};
