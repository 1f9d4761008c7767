# Precompiled headers, one per floor of the layering, each compiled once and
# reused by every target of that floor (REUSE_FROM). The lists hold only what
# the floor may include, so a precompiled header never lets a core file use
# QtGui without saying so: core and sync get the standard library's and Qt
# Core's most included headers; the engine adds Qt Gui's; the screens add Qt
# Widgets'; tests add GoogleTest on top of their floor.
#
# The lists are short on purpose: GCC still does the deferred work of every
# inline function a header brings, so a large header (nlohmann-json, all of
# QtWidgets) made a file that does not use it slower, not faster.
#
# A target reusing a header must be compiled with the same code-generation
# flags as its owner; every target here links Qt, which makes them all -fPIC.
# -Winvalid-pch turns a header GCC had to ignore into a build error, so a
# flag that drifts apart shows at once instead of silently costing the time.

set(zk_pch_core <functional> <memory> <optional> <string> <vector> <QByteArray> <QDateTime> <QList> <QObject>
    <QString> <QStringList> <QVariant>)
set(zk_pch_gui ${zk_pch_core} <QColor> <QFont> <QImage> <QPainter>)
set(zk_pch_widgets ${zk_pch_gui} <QHBoxLayout> <QLabel> <QLineEdit> <QPushButton> <QVBoxLayout> <QWidget>)

function(zk_pch_owner name)
    cmake_parse_arguments(ARG "" "" "HEADERS;LINKS" ${ARGN})
    add_library(${name} OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch/owner.cpp)
    target_link_libraries(${name} PRIVATE ${ARG_LINKS})
    target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
    # Nothing of its own to moc: without this its empty moc output still
    # compiled, loading the header just built.
    set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
endfunction()

if(ZK_PRECOMPILE)
    zk_pch_owner(zk_pch_core HEADERS ${zk_pch_core} LINKS Qt6::Core nlohmann_json::nlohmann_json)
    zk_pch_owner(zk_pch_gui HEADERS ${zk_pch_gui} LINKS Qt6::Gui nlohmann_json::nlohmann_json)
    zk_pch_owner(zk_pch_widgets HEADERS ${zk_pch_widgets} LINKS Qt6::Widgets nlohmann_json::nlohmann_json)
endif()

# zk_use_pch(<target> <core|gui|widgets>)
function(zk_use_pch target floor)
    if(ZK_PRECOMPILE)
        target_precompile_headers(${target} REUSE_FROM zk_pch_${floor})
    endif()
endfunction()
