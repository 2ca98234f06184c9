/*
 * Turns an errno value, or a message the system already wrote, into a reason in the program's
 * language. One table serves both ways in: a number is looked up by its code, a message by
 * comparing it with the system's wording for each code. The lookup for a file checks the folder
 * first and only then passes the message on to be translated. What the table lacks comes back in
 * the system's words.
 */
#include "operations/systemerrortext.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace
{

struct Reason {
    int code;         // errno
    const char *text; // written in Chinese; the catalogue's English is the C library's own
};

// QT_TRANSLATE_NOOP only marks a text for the catalogue; tr() looks it up at run time. The context
// given here must stay the class name, or the lookup misses and the Chinese source text is shown.
const Reason Reasons[] = {
    {ENOENT, QT_TRANSLATE_NOOP("SystemErrorText", "没有那个文件或目录")},
    {EACCES, QT_TRANSLATE_NOOP("SystemErrorText", "权限不够")},
    {EPERM, QT_TRANSLATE_NOOP("SystemErrorText", "不允许的操作")},
    {EISDIR, QT_TRANSLATE_NOOP("SystemErrorText", "是一个目录")},
    {ENOTDIR, QT_TRANSLATE_NOOP("SystemErrorText", "不是目录")},
    {EEXIST, QT_TRANSLATE_NOOP("SystemErrorText", "文件已存在")},
    {ENOSPC, QT_TRANSLATE_NOOP("SystemErrorText", "设备上没有空间")},
    {EDQUOT, QT_TRANSLATE_NOOP("SystemErrorText", "超出磁盘配额")},
    {EFBIG, QT_TRANSLATE_NOOP("SystemErrorText", "文件过大")},
    {EROFS, QT_TRANSLATE_NOOP("SystemErrorText", "只读文件系统")},
    {EBUSY, QT_TRANSLATE_NOOP("SystemErrorText", "设备或资源忙")},
    {ETXTBSY, QT_TRANSLATE_NOOP("SystemErrorText", "文本文件忙")},
    {ENXIO, QT_TRANSLATE_NOOP("SystemErrorText", "没有那个设备或地址")},
    {ENODEV, QT_TRANSLATE_NOOP("SystemErrorText", "没有那个设备")},
    {EIO, QT_TRANSLATE_NOOP("SystemErrorText", "输入/输出错误")},
    {EPIPE, QT_TRANSLATE_NOOP("SystemErrorText", "断开的管道")},
    {ELOOP, QT_TRANSLATE_NOOP("SystemErrorText", "符号连接的层数过多")},
    {ENAMETOOLONG, QT_TRANSLATE_NOOP("SystemErrorText", "文件名过长")},
    {EMFILE, QT_TRANSLATE_NOOP("SystemErrorText", "打开的文件过多")},
    {ENFILE, QT_TRANSLATE_NOOP("SystemErrorText", "系统中打开的文件过多")},
    {EINVAL, QT_TRANSLATE_NOOP("SystemErrorText", "无效的参数")},
    {EAGAIN, QT_TRANSLATE_NOOP("SystemErrorText", "资源暂时不可用")},
    {EBADF, QT_TRANSLATE_NOOP("SystemErrorText", "错误的文件描述符")},
    {ENOMEM, QT_TRANSLATE_NOOP("SystemErrorText", "无法分配内存")},
};

} // namespace

QString SystemErrorText::forCode(int code)
{
    for (const Reason &reason : Reasons)
        if (reason.code == code)
            return tr(reason.text);
    return qt_error_string(code);
}

// Only a whole, exact match counts: a message with a file name added to it comes back unchanged.
QString SystemErrorText::translated(const QString &systemText)
{
    // The text is compared with what the system says for each code now, in the same locale: the
    // C library's words, and Qt's (which Qt 6 translates itself when its catalogue is loaded).
    for (const Reason &reason : Reasons)
        if (systemText == QString::fromLocal8Bit(std::strerror(reason.code)) ||
            systemText == qt_error_string(reason.code))
            return tr(reason.text);
    return systemText;
}

QString SystemErrorText::forFile(const QString &path, const QString &systemText)
{
    // A bare file name resolves against the current directory.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir())
        return tr("文件夹 %1 不存在").arg(QDir::toNativeSeparators(folder));
    return translated(systemText);
}
