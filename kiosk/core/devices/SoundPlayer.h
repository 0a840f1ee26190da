#pragma once

#include <QObject>
#include <QSoundEffect>
#include <QStringList>
#include <functional>

// Settings that choose a prompt's file; read at every prompt (the language changes per order).
struct SoundConfig
{
    int CURRENT_LANGUAGE = 0; // 0 Korean, 1 English
    bool useCASH_MACHINE = false;
    bool useVorla = false;
    int TICKET_OPTION = 0;
    QString bDebug; // "1" silences every prompt
};
using SoundConfigSource = std::function<SoundConfig()>;

// File name of prompt n (201..235) for the settings; empty when there is none
// (207, 229, numbers outside the range, the English 234 and 235, another language).
QString soundFileName(int n, const SoundConfig &config);
// Every file name any prompt can use, in both languages, each once.
QStringList allSoundFileNames();

// The voice prompts, played from the folder "wav" of the program folder.
class SoundPlayer : public QObject
{
    Q_OBJECT
public:
    explicit SoundPlayer(SoundConfigSource config, QObject *parent = nullptr);

    QSoundEffect nrWave1;

    // Starts prompt n and returns at once; a missing file plays nothing and says nothing.
    void SoundPlay(int n);

private:
    SoundConfigSource m_config;
};
