#include "access/Speaker.h"

#include "core/runtime/Log.h"

#include <QLocale>
#include <QTextToSpeech>

TtsSpeaker::TtsSpeaker() = default;
TtsSpeaker::~TtsSpeaker() = default;

bool TtsSpeaker::ensureEngine()
{
    if (m_tts || m_failed)
        return m_tts != nullptr;
    const QStringList engines = QTextToSpeech::availableEngines();
    const QString engine = engines.contains(QStringLiteral("speechd")) ? QStringLiteral("speechd") : QString();
    m_tts = new QTextToSpeech(engine, this);
    if (m_tts->state() == QTextToSpeech::Error) {
        SetErrorLog(QStringLiteral("voice: no speech engine (%1)").arg(engines.join(QLatin1Char(','))));
        delete m_tts;
        m_tts = nullptr;
        m_failed = true;
        return false;
    }
    m_tts->setRate(m_rate);
    m_tts->setVolume(m_volume);
    connect(m_tts, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State s) {
        if (s == QTextToSpeech::Ready)
            next();
    });
    return true;
}

void TtsSpeaker::say(const QString &line, bool english, bool interrupt)
{
    if (!ensureEngine()) {
        SetErrorLog(QStringLiteral("voice (not spoken): ") + line);
        return;
    }
    if (interrupt) {
        m_queue.clear();
        m_tts->stop();
    }
    m_queue.append({line, english});
    if (m_tts->state() == QTextToSpeech::Ready)
        next();
}

void TtsSpeaker::next()
{
    if (m_queue.isEmpty() || !m_tts)
        return;
    const auto [line, english] = m_queue.takeFirst();
    if (m_language != int(english)) {
        m_tts->setLocale(english ? QLocale(QLocale::English, QLocale::UnitedStates)
                                 : QLocale(QLocale::Korean, QLocale::SouthKorea));
        m_language = int(english);
    }
    m_tts->say(line);
}

void TtsSpeaker::setRate(double rate)
{
    m_rate = qBound(-1.0, rate, 1.0);
    if (m_tts)
        m_tts->setRate(m_rate);
}

void TtsSpeaker::setVolume(double volume)
{
    m_volume = qBound(0.0, volume, 1.0);
    if (m_tts)
        m_tts->setVolume(m_volume);
}
