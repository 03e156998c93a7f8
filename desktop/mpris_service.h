// TMprisService: the radio on the desktop's session bus as an MPRIS2 media player
// (org.mpris.MediaPlayer2.kalvira at /org/mpris/MediaPlayer2), so media keys, the
// desktop's media controls and playerctl drive it. The two interfaces, the root and the
// player, are described by org.mpris.MediaPlayer2.xml and org.mpris.MediaPlayer2.Player.xml
// beside this file; their adaptors are generated from them and forward here, the methods
// to the members of the same names and the properties to the Q_PROPERTYs below. This
// class holds what a command means for a radio:
//
//   PlayPause  the pause button (a stopped radio starts, as Play)
//   Play       resumes a paused radio; a stopped one draws a track
//   Pause      pauses a playing radio; Stop does the same (a radio keeps its place)
//   Next       a new track of the current station; a paused radio stays paused on it,
//              a stopped one stays stopped
//   Raise      shows the window, from the tray too
//   Quit       answers the caller, then acts like the close button
//
// PlaybackStatus follows the chain and Metadata the current file; PropertiesChanged goes
// out whenever either of them changes. Previous, Seek, SetPosition and OpenUri do nothing
// (CanGoPrevious and CanSeek are false).
//
// Ownership: the service refers to the controls, which must outlive it; it owns its
// adaptors. Threads: the user-interface thread; the bus delivers calls there.
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <optional>

#include "desktop/media_controls.h"

namespace kalvira::desktop {

inline constexpr const char* kMprisServiceName = "org.mpris.MediaPlayer2.kalvira";
inline constexpr const char* kMprisObjectPath = "/org/mpris/MediaPlayer2";
inline constexpr const char* kMprisPlayerInterface = "org.mpris.MediaPlayer2.Player";
inline constexpr const char* kIdentity = "Kalvira";

class TMprisService : public QObject, protected QDBusContext {
  Q_OBJECT
  // org.mpris.MediaPlayer2
  Q_PROPERTY(bool CanQuit READ Yes)
  Q_PROPERTY(bool CanRaise READ Yes)
  Q_PROPERTY(bool Fullscreen READ No)
  Q_PROPERTY(bool CanSetFullscreen READ No)
  Q_PROPERTY(bool HasTrackList READ No)
  Q_PROPERTY(QString Identity READ Identity)
  Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
  Q_PROPERTY(QStringList SupportedUriSchemes READ NoNames)
  Q_PROPERTY(QStringList SupportedMimeTypes READ NoNames)
  // org.mpris.MediaPlayer2.Player
  Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
  Q_PROPERTY(double Rate READ One)
  Q_PROPERTY(QVariantMap Metadata READ Metadata)
  Q_PROPERTY(double Volume READ One)
  Q_PROPERTY(qlonglong Position READ Position)
  Q_PROPERTY(double MinimumRate READ One)
  Q_PROPERTY(double MaximumRate READ One)
  Q_PROPERTY(bool CanGoNext READ Yes)
  Q_PROPERTY(bool CanGoPrevious READ No)
  Q_PROPERTY(bool CanPlay READ Yes)
  Q_PROPERTY(bool CanPause READ Yes)
  Q_PROPERTY(bool CanSeek READ No)
  Q_PROPERTY(bool CanControl READ Yes)

 public:
  // `desktop_entry` is the desktop entry's id without ".desktop".
  TMprisService(IMediaControls& controls, QString desktop_entry, QObject* parent = nullptr);
  ~TMprisService() override;

  // Puts the player on `bus`. Without a connected bus nothing is registered and false is
  // returned, quietly: a desktop without a session bus has no media controls. When the
  // name is taken by another copy of the program, this copy takes the name with
  // ".instance<pid>" appended, as the media player convention has it.
  bool Register(QDBusConnection bus);
  // The name held on the bus; empty while unregistered.
  const QString& ServiceName() const { return service_name_; }

  // The methods of the root and player interfaces.
  void PlayPause();
  void Play();
  void Pause();
  void Stop();
  void Next();
  void Previous() {}
  // Neither seeking nor opening other addresses belongs to a radio.
  void Seek(qlonglong) {}
  void SetPosition(const QDBusObjectPath&, qlonglong) {}
  void OpenUri(const QString&) {}
  void Raise();
  void Quit();

  QString PlaybackStatus() const;
  QVariantMap Metadata();
  QString Identity() const { return QString::fromUtf8(kIdentity); }
  const QString& DesktopEntry() const { return desktop_entry_; }

 private:
  bool Yes() const { return true; }
  bool No() const { return false; }
  double One() const { return 1.0; }
  qlonglong Position() const { return 0; }
  QStringList NoNames() const { return {}; }
  // After a change: re-reads the track when its number moved and tells the bus what
  // differs from the last announcement.
  void Changed();
  void Announce(const QVariantMap& changed);

  IMediaControls& controls_;
  const QString desktop_entry_;
  std::optional<QDBusConnection> bus_;
  QString service_name_;
  std::optional<std::uint64_t> track_number_;  // of metadata_
  QVariantMap metadata_;
  QString announced_status_;
  QVariantMap announced_metadata_;
};

// Builds the Metadata map of `track`: mpris:trackid (a path of this program's own, one
// per run), xesam:url, xesam:title (the file's name when the tag has none), xesam:artist,
// xesam:album, xesam:genre and mpris:length where known, and kalvira:station. Empty for
// a track without a path.
QVariantMap MetadataOf(const TrackInfo& track);

}  // namespace kalvira::desktop
