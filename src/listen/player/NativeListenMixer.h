#pragma once

#include <QIODevice>
#include <QList>
#include <QMutex>

// The one player node of Listen: buffers scheduled at sample positions on its own timeline, mixed into a
// stream of mono 32-bit float frames at 44,100 Hz that an audio output pulls. The player time is the
// number of frames handed out while playing, so it stands still while paused or stopped; stop() drops
// every buffer and sets the time back to 0. Safe to pull from another thread.
class NativeListenMixer final : public QIODevice {
    Q_OBJECT

public:
    static constexpr int sampleRate = 44'100;

    explicit NativeListenMixer(QObject* parent = nullptr);

    void schedule(QList<float> samples, qint64 startFrame);
    void play();
    void pause();
    void stop();
    bool isPlaying() const;
    qint64 framesRendered() const;
    double playerTime() const { return double(framesRendered()) / sampleRate; }

    // For outputs of our own: mixes the next `frames` frames into `out` (silence when not playing).
    void render(float* out, qint64 frames);

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    struct Entry {
        QList<float> samples;
        qint64 start = 0;
    };

    mutable QMutex m_lock;
    QList<Entry> m_entries;
    qint64 m_rendered = 0;
    bool m_playing = false;
};
