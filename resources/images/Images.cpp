/*
 * Maps picture ids to Qt resource paths ":/images/<ID>.png" through a table built from the ids'
 * own names, and loads them as pixmaps or icons. Every lookup first makes sure the resources are
 * registered. IDI_MAIN is the exception: its single path names the 32-pixel file, and its icon
 * gathers all four sizes.
 */
#include "resources/images/Images.h"

#include <QLatin1StringView>

// The resources are compiled into a static library; registering them by hand
// keeps the linker from dropping them.
static void registerImages() {
    // The static local is initialized once, even with concurrent callers, so Q_INIT_RESOURCE runs
    // a single time.
    static const bool registered = [] {
        Q_INIT_RESOURCE(images);
        return true;
    }();
    (void)registered;
}

namespace {

struct ImageName {
    int id;
    const char* name;
};

// Stringizes the constant's name, so IMAGE(IDB_PNG_OK) gives {161, "IDB_PNG_OK"} and the file name
// follows from the id's spelling.
#define IMAGE(id)                                                                                  \
    { id, #id }
constexpr ImageName kImages[] = {
    IMAGE(IDI_MAIN),           IMAGE(IDB_ABOUT),
    IMAGE(IDB_BANNER),         IMAGE(IDB_PNG_BACK),
    IMAGE(IDB_PNG_BACK_HOT),   IMAGE(IDI_CLOSE),
    IMAGE(IDI_CLOSE_HOT),      IMAGE(IDB_PNG_CLOSE),
    IMAGE(IDB_PNG_CLOSE_HOT),  IMAGE(IDI_INFO),
    IMAGE(IDB_PNG_HELP),       IMAGE(IDB_PNG_HELP_HOT),
    IMAGE(IDB_PNG_HOME),       IMAGE(IDB_PNG_HOME_HOT),
    IMAGE(IDB_FILE_ICON),      IMAGE(IDI_MINIMIZE),
    IMAGE(IDI_MINIMIZE_HOT),   IMAGE(IDB_PNG_NEXT),
    IMAGE(IDB_PNG_NEXT_HOT),   IMAGE(IDB_PNG_OK),
    IMAGE(IDB_PNG_SAVE),       IMAGE(IDB_PNG_SAVE_HOT),
    IMAGE(IDB_PNG_ADD),        IMAGE(IDB_PNG_ADD_HOT),
    IMAGE(IDB_PNG_REMOVE),     IMAGE(IDB_PNG_REMOVE_HOT),
    IMAGE(IDB_PNG_REMOVE_ALL), IMAGE(IDB_PNG_REMOVE_ALL_HOT),
    IMAGE(IDB_PNG_STOP),       IMAGE(IDB_PNG_STOP_HOT),
    IMAGE(IDB_PNG_SEARCH),     IMAGE(IDB_PNG_SEARCH_HOT),
};
#undef IMAGE

constexpr int kMainIconSizes[] = {16, 32, 48, 256};

} // namespace

QString imageResourcePath(int id) {
    registerImages();
    // Checked before the table, since IDI_MAIN's files carry a size suffix.
    if (id == IDI_MAIN)
        return QStringLiteral(":/images/IDI_MAIN_32.png");
    for (const ImageName& image : kImages)
        if (image.id == id)
            return QStringLiteral(":/images/%1.png").arg(QLatin1StringView(image.name));
    return {};
}

QPixmap loadPixmap(int id) {
    const QString path = imageResourcePath(id);
    return path.isEmpty() ? QPixmap() : QPixmap(path);
}

QIcon loadIcon(int id) {
    if (id != IDI_MAIN)
        return QIcon(loadPixmap(id));
    // Needed here because this branch does not pass through imageResourcePath.
    registerImages();
    QIcon icon;
    // Each file is added with its size, so Qt can pick the closest size when drawing.
    for (int size : kMainIconSizes)
        icon.addFile(QStringLiteral(":/images/IDI_MAIN_%1.png").arg(size), QSize(size, size));
    return icon;
}
