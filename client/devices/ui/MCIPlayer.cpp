/*
 * Plays a media file as soon as its name is written into a line edit: the text change stops and
 * closes the device, finds the file, picks a device type, then opens and plays. The end of
 * playback and late failures arrive as signals that normally clear the edit, which runs the same
 * handler again with an empty text. A change counter lets a running command notice that the name
 * was altered meanwhile. Callers reach the shared player through an accessor that prefers an
 * installed one.
 */
#include "client/devices/ui/MCIPlayer.h"

#include "client/core/AppPaths.h"
#include "client/devices/rules/MediaFormat.h"
#include "client/devices/ui/QtMediaBackend.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace hostra {

namespace {

MCIPlayer* g_installed = nullptr;

}  // namespace

MCIPlayer::MCIPlayer(std::unique_ptr<MediaBackend> backend, QWidget* parent)
    : QWidget(parent, Qt::Window), m_backend(std::move(backend))
{
    setObjectName(QStringLiteral("MCIPlayer"));
    setWindowTitle(kCaption);
    // Closing deletes the object, which empties the QPointer in Player(), so the next call there
    // makes a new player.
    setAttribute(Qt::WA_DeleteOnClose);
    m_backend->setObjectName(QStringLiteral("Mmc1"));

    Label1 = new QLabel(QStringLiteral("播放文件"), this);
    Mfile = new QLineEdit(this);
    Mfile->setObjectName(QStringLiteral("Mfile"));
    Label2 = new QLabel(QStringLiteral("媒体格式"), this);
    Mfmt = new QComboBox(this);
    Mfmt->setObjectName(QStringLiteral("Mfmt"));
    Mfmt->setEditable(true);
    AutoExit = new QCheckBox(QStringLiteral("自动退出"), this);
    AutoExit->setObjectName(QStringLiteral("AutoExit"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Mfile, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(Mfmt, 1, 1);
    grid->addWidget(AutoExit, 2, 1);

    connect(Mfile, &QLineEdit::textChanged, this, &MCIPlayer::Mfile_Change);
    connect(m_backend.get(), &MediaBackend::completed, this, &MCIPlayer::Mmc1_Done);
    connect(m_backend.get(), &MediaBackend::failed, this, &MCIPlayer::Mmc1_Failed);
}

MCIPlayer::~MCIPlayer()
{
    // Without this, Player() would go on returning a destroyed object.
    if (g_installed == this)
        g_installed = nullptr;
    // Cut before the closing command, so that a signal it raises cannot reach a player already
    // being destroyed.
    m_backend->disconnect(this);
    QString ignored;
    m_backend->command(kMediaClose, &ignored);
}

QString MCIPlayer::FindMediaFile(const QString& name)
{
    if (name.isEmpty())
        return {};
    QString path = name;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QFileInfo given(path);
    // An absolute path is tried only as given; it falls back neither to the work folder nor to the
    // resources.
    if (given.isAbsolute())
        return given.isFile() ? path : QString();
    const QFileInfo local(QDir(AppPaths::workDir()).filePath(path));
    if (local.isFile())
        return local.filePath();
    const QString resource = QStringLiteral(":/") + QDir::cleanPath(path);
    if (QFileInfo(resource).isFile())
        return resource;
    return {};
}

bool MCIPlayer::run(const QString& command)
{
    // A command may end up changing Mfile before it returns. The count then differs, and the newer
    // text keeps its say: this call gives up without clearing it.
    const quint64 change = m_changes;
    QString error;
    const bool done = m_backend->command(command, &error);
    if (change != m_changes)
        return false;
    if (!done) {
        Mfile->clear();
        return false;
    }
    return true;
}

void MCIPlayer::Mfile_Change()
{
    ++m_changes;
    // Whatever played before stops first; with no device open these pass.
    QString ignored;
    m_backend->command(kMediaStop, &ignored);
    m_backend->command(kMediaClose, &ignored);
    const QString text = Mfile->text();
    // The clearing done by the completion and failure handlers ends here, with the device closed
    // and nothing opened again.
    if (text.isEmpty()) {
        Mfmt->setEditText(QString());
        return;
    }
    const QString found = FindMediaFile(text);
    if (found.isEmpty())
        return;
    Mfmt->setEditText(MediaDeviceType(found));
    if (Mfmt->currentText().isEmpty())
        return;
    m_backend->setDeviceType(Mfmt->currentText());
    m_backend->setFileName(found);
    // Play follows only an Open that succeeded while the name stayed the same.
    if (run(kMediaOpen))
        run(kMediaPlay);
}

void MCIPlayer::Mmc1_Done()
{
    if (AutoExit->isChecked())
        close();
    else
        Mfile->clear();
}

void MCIPlayer::Mmc1_Failed()
{
    Mfile->clear();
}

MCIPlayer& Player()
{
    if (g_installed)
        return *g_installed;
    static QPointer<MCIPlayer> program;
    if (!program)
        program = new MCIPlayer(std::make_unique<QtMediaBackend>());
    return *program;
}

void SetPlayer(MCIPlayer* player)
{
    g_installed = player;
}

}  // namespace hostra
