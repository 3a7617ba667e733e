#include "discimage/isoimage.h"

#include "common/temporarypaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cstdio>
#include <csignal>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

using namespace Qt::StringLiterals;

namespace zedirezov::discimage {

namespace {

constexpr qint64 kSectorBytes = 2048;
constexpr qint64 kLargestFile = 0xFFFFFFFFll; // one ISO 9660 extent: 4 GiB - 1
constexpr int kJolietIdCharacters = 16;       // 32 bytes of UCS-2

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// "4.81 GB（4,812,345,344 字节）": the media are sold by decimal units, and the bytes settle the margin.
QString sizeText(qint64 bytes)
{
    const QString rounded = bytes >= 1000'000'000 ? u"%1 GB"_s.arg(bytes / 1e9, 0, 'f', 2)
                                                  : u"%1 MB"_s.arg(bytes / 1e6, 0, 'f', 1);
    return u"%1（%2 字节）"_s.arg(rounded, QLocale(QLocale::Chinese, QLocale::China).toString(bytes));
}

struct Tree
{
    qint64 files = 0;
    QString largest;
    qint64 largestBytes = -1;
};

// Every regular file under the folder, links not followed (xorriso records them as links).
Tree walk(const QString &folder)
{
    Tree tree;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo file = it.nextFileInfo();
        if (file.isSymLink())
            continue;
        ++tree.files;
        if (file.size() > tree.largestBytes) {
            tree.largestBytes = file.size();
            tree.largest = file.filePath();
        }
    }
    return tree;
}

struct Run
{
    QByteArray out;
    QString error; ///< empty when xorriso ended with status 0
};

// xorriso as a program, the arguments a list (no shell). Every path given to it is absolute, so none
// starts with "-"; patterns are off, so none is expanded; a SORRY (a file it cannot read) fails the run.
Run runXorriso(const QStringList &commands)
{
    const QString program = QStandardPaths::findExecutable(u"xorriso"_s);
    if (program.isEmpty())
        return {{}, u"找不到程序 xorriso（Debian 的 xorriso 软件包）"_s};
    QStringList arguments{u"-no_rc"_s,          u"-return_with"_s, u"SORRY"_s,         u"32"_s,
                          u"-local_charset"_s,  u"UTF-8"_s,        u"-disk_pattern"_s, u"off"_s,
                          u"-iso_rr_pattern"_s, u"off"_s};
    arguments += commands;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
    process.setProcessEnvironment(environment);
#ifdef Q_OS_LINUX
    // It ends with this process: a run stopped by a signal removes the temporary image, and no
    // xorriso left behind may make it again. The signals this process blocks are its again.
    process.setChildProcessModifier([] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
    });
#endif
    process.start(program, arguments);
    if (!process.waitForStarted())
        return {{}, u"无法启动 xorriso：%1"_s.arg(process.errorString())};
    const qint64 pid = process.processId();
    temporarypaths::addProcess(pid); // on a signal, killed before the temporary image is removed
    process.waitForFinished(-1);
    temporarypaths::forgetProcess(pid);
    Run run{process.readAllStandardOutput(), {}};
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        QStringList said;
        for (const QString &line : QString::fromUtf8(process.readAllStandardError()).split(u'\n'))
            if (line.contains(u"FAILURE"_s) || line.contains(u"SORRY"_s) || line.contains(u"FATAL"_s))
                said.append(line.trimmed());
        run.error = u"xorriso 出错（退出码 %1）：%2"_s.arg(process.exitCode()).arg(said.join(u"；"_s));
    }
    return run;
}

QStringList treeCommands(const QString &folder, const QString &part, const QString &volumeId)
{
    return {u"-outdev"_s,
            u"stdio:"_s + part,
            u"-compliance"_s,
            u"iso_9660_level=1"_s,
            u"-joliet"_s,
            u"on"_s,
            u"-volid"_s,
            volumeId,
            u"-map"_s,
            folder,
            u"/"_s};
}

// The image's bytes as xorriso lays it out, nothing written: "Image size   : 288s".
qint64 imageBytes(const QString &folder, const QString &part, const QString &volumeId, QString *error)
{
    const Run run = runXorriso(treeCommands(folder, part, volumeId)
                               + QStringList{u"-print_size"_s, u"-rollback_end"_s});
    static const QRegularExpression size(uR"(Image size\s*:\s*(\d+)s)"_s);
    const QRegularExpressionMatch m = size.match(QString::fromUtf8(run.out));
    if (!run.error.isEmpty() || !m.hasMatch()) {
        *error = run.error.isEmpty() ? u"xorriso 没有给出映像的大小"_s : run.error;
        return -1;
    }
    return m.captured(1).toLongLong() * kSectorBytes;
}

QString jolietText(const QString &name)
{
    QString id;
    for (const QChar c : name) {
        if (id.size() == kJolietIdCharacters)
            break;
        const bool forbidden = c.isSurrogate() || c.unicode() < 0x20 || u"*/:;?\\"_s.contains(c);
        id += forbidden ? u'_' : c;
    }
    return id;
}

// xorriso writes one volume id into both descriptors: the Joliet one (the supplementary
// descriptor whose escape sequence names UCS-2 level 1, 2 or 3) gets its own here, in place.
QString setJolietVolumeId(const QString &image, const QString &name)
{
    QFile file(image);
    if (!file.open(QIODevice::ReadWrite))
        return file.errorString();
    for (qint64 sector = 16; sector < 16 + 64; ++sector) {
        if (!file.seek(sector * kSectorBytes))
            break;
        const QByteArray descriptor = file.read(kSectorBytes);
        if (descriptor.size() < 128 || descriptor.mid(1, 5) != "CD001" || uchar(descriptor[0]) == 255)
            break;
        const QByteArray escape = descriptor.mid(88, 3);
        if (uchar(descriptor[0]) != 2 || (escape != "%/@" && escape != "%/C" && escape != "%/E"))
            continue;
        QByteArray field;
        const QString id = jolietText(name);
        for (int i = 0; i < kJolietIdCharacters; ++i) {
            const char16_t c = i < id.size() ? id[i].unicode() : u' ';
            field += char(c >> 8);
            field += char(c & 0xFF);
        }
        if (!file.seek(sector * kSectorBytes + 40) || file.write(field) != field.size() || !file.flush())
            return file.errorString();
        return {};
    }
    return u"映像中没有 Joliet 卷描述符"_s;
}

// Everything that refuses the image before a byte of it is written.
QString refusal(const QString &folder, const QString &iso, const QString &part, const QString &volumeId,
                qint64 mediumBytes)
{
    if (const QString why = isoVolumeIdError(volumeId); !why.isEmpty())
        return why;
    if (!QFileInfo(folder).isDir())
        return u"文件夹 %1 不存在"_s.arg(native(folder));
    if (!QFileInfo(QFileInfo(iso).absolutePath()).isDir())
        return u"文件夹 %1 不存在"_s.arg(native(QFileInfo(iso).absolutePath()));
    if ((iso + u'/').startsWith(folder + u'/'))
        return u"光盘映像不能写在它所收的文件夹 %1 之中"_s.arg(native(folder));
    const Tree tree = walk(folder);
    const QString narrower = u"请用 --per-patient 为每位病人各写一张光盘，或缩小所选的病人范围"_s;
    if (tree.largestBytes > kLargestFile)
        return u"文件 %1 有 %2，超过 ISO 9660 光盘映像中单个文件的上限 4 GiB（%3 字节）：%4"_s.arg(
            native(tree.largest), sizeText(tree.largestBytes),
            QLocale(QLocale::Chinese, QLocale::China).toString(kLargestFile), narrower);
    QString error;
    const qint64 bytes = imageBytes(folder, part, volumeId, &error);
    if (bytes < 0)
        return error;
    if (bytes > mediumBytes)
        return u"光盘映像将有 %1（%2 个文件），超过所选介质的容量 %3：%4"_s.arg(
            sizeText(bytes), QString::number(tree.files), sizeText(mediumBytes), narrower);
    return {};
}

} // namespace

QString isoVolumeIdError(const QString &volumeId)
{
    static const QRegularExpression dCharacters(u"^[A-Z0-9_]{1,32}$"_s);
    if (dCharacters.match(volumeId).hasMatch())
        return {};
    return u"卷标“%1”不能用作 ISO 9660 卷标：须为 1 至 32 个大写英文字母、数字或 _"_s.arg(volumeId);
}

QString writeIsoImage(const QString &folder, const QString &isoPath, const QString &volumeId,
                      const QString &jolietVolumeId, qint64 mediumBytes)
{
    const QString tree = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QFileInfo target(isoPath);
    const QString iso = target.absoluteFilePath();
    const QString part = target.absolutePath() + u"/."_s + target.fileName() + u'.'
        + QString::number(QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFull, 36);
    temporarypaths::add(part); // already for the sizing run, which names it too
    QString why = refusal(tree, iso, part, volumeId, mediumBytes);
    if (why.isEmpty())
        why = runXorriso(treeCommands(tree, part, volumeId) + QStringList{u"-commit"_s, u"-end"_s}).error;
    if (why.isEmpty() && !jolietVolumeId.isEmpty())
        if (const QString patched = setJolietVolumeId(part, jolietVolumeId); !patched.isEmpty())
            why = u"无法写入 %1：%2"_s.arg(native(iso), patched);
    if (why.isEmpty() && std::rename(QFile::encodeName(part).constData(), QFile::encodeName(iso).constData()) != 0)
        why = u"无法写入 %1：%2"_s.arg(native(iso), qt_error_string(errno));
    if (!why.isEmpty())
        QFile::remove(part);
    temporarypaths::forget(part);
    return why.isEmpty() ? QString() : u"未写光盘映像 %1：%2"_s.arg(native(iso), why);
}

} // namespace zedirezov::discimage
