# Precompiled headers: Qt's and QCoro's headers are about half of what a
# translation unit here costs to compile, parsed again in every one.
option(MARLOW_PCH "Precompile the Qt and QCoro headers the sources share" ON)

# What every layer sees: Qt Core, Gui and D-Bus, QCoro's task.
set(MARLOW_PCH_BASE
  <memory> <functional> <optional> <algorithm> <chrono> <stdexcept>
  <QObject> <QString> <QStringList> <QByteArray> <QList> <QHash> <QSet> <QVariant> <QVariantMap>
  <QPointer> <QDateTime> <QTimeZone> <QUrl> <QFile> <QDir> <QFileInfo> <QTimer>
  <QJsonArray> <QJsonDocument> <QJsonObject> <QJsonValue> <QRegularExpression>
  <QAbstractListModel> <QColor> <QImage> <QDBusConnection>
  <QCoroTask>)
# From core up: the network.
set(MARLOW_PCH_NETWORK <QNetworkAccessManager> <QNetworkReply> <QNetworkRequest>)
# From ui up: the QML engine and Qt Quick.
set(MARLOW_PCH_QUICK <QQmlEngine> <QQmlComponent> <QQmlParserStatus> <QtQml/qqmlregistration.h>
  <QQuickItem> <QQuickWindow> <QGuiApplication>)

# Precompiles for one layer the headers it can see.
function(marlow_precompile_layer name)
  if(NOT MARLOW_PCH)
    return()
  endif()
  set(headers ${MARLOW_PCH_BASE})
  if(NOT name MATCHES "^(platform|bridge)$")
    list(APPEND headers ${MARLOW_PCH_NETWORK})
  endif()
  if(NOT name MATCHES "^(platform|bridge|core)$")
    list(APPEND headers ${MARLOW_PCH_QUICK})
  endif()
  target_precompile_headers(marlow_${name} PRIVATE ${headers})
endfunction()

# One header precompiled for every test suite (they differ only in the
# sources and libraries, not in the flags a header is compiled with), made
# once by the target marlow_test_pch and reused by each suite.
function(marlow_add_test_pch)
  if(NOT MARLOW_PCH OR TARGET marlow_test_pch)
    return()
  endif()
  # Compiled as the suites are, with only the definitions every suite has
  # (those of the Qt modules the tests' support code links): a definition a
  # suite lacks would make the compiler drop the header for it. The other
  # modules lend only their headers.
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/marlow_test_pch.cpp "// The precompiled header's own unit.\n")
  add_library(marlow_test_pch OBJECT ${CMAKE_CURRENT_BINARY_DIR}/marlow_test_pch.cpp)
  target_link_libraries(marlow_test_pch PRIVATE Qt6::Core Qt6::Gui Qt6::Network Qt6::DBus marlow_warnings)
  foreach(library IN ITEMS Qt6::Quick Qt6::Qml QCoro6::Core QCoro6::Network)
    target_include_directories(marlow_test_pch PRIVATE $<TARGET_PROPERTY:${library},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  set_target_properties(marlow_test_pch PROPERTIES AUTOMOC OFF)
  target_precompile_headers(marlow_test_pch PRIVATE ${MARLOW_PCH_BASE} ${MARLOW_PCH_NETWORK} ${MARLOW_PCH_QUICK}
                            <QTemporaryDir>)
endfunction()

function(marlow_use_test_pch target)
  if(MARLOW_PCH)
    target_precompile_headers(${target} REUSE_FROM marlow_test_pch)
  endif()
endfunction()
