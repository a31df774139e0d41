# ruduzav_add_test(NAME <name> SOURCES <files...> [LIBS <targets...>] [LABELS <labels...>] [TIMEOUT <s>]
#                  [DRIVER_ROUTE])
# Builds one Qt Test executable and registers it with CTest on the offscreen platform. DRIVER_ROUTE registers
# it a second time as <name>_odbc, its embedded databases read through QODBC and the SQLite ODBC driver.
function(ruduzav_add_test)
    cmake_parse_arguments(T "DRIVER_ROUTE" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE Qt6::Test ruduzav_testsupport ${T_LIBS})
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${T_NAME} PROPERTIES
        TIMEOUT ${T_TIMEOUT}
        LABELS "${T_LABELS}"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;RUDUZAV_SOURCE_DIR=${PROJECT_SOURCE_DIR};RUDUZAV_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data")
    # The Windows program finds Qt's Turkish texts in "translations" beside it; its tests do the same.
    if(WIN32 AND EXISTS /usr/share/qt6/translations/qtbase_tr.qm)
        add_custom_command(TARGET ${T_NAME} POST_BUILD
            COMMAND ${CMAKE_COMMAND} -E copy_if_different /usr/share/qt6/translations/qtbase_tr.qm
                    $<TARGET_FILE_DIR:${T_NAME}>/translations/qtbase_tr.qm)
    endif()
    # The driver route runs on unixODBC and the SQLite ODBC driver, which the Windows build does not have.
    if(T_DRIVER_ROUTE AND NOT WIN32)
        add_test(NAME ${T_NAME}_odbc COMMAND ${T_NAME})
        set_tests_properties(${T_NAME}_odbc PROPERTIES
            TIMEOUT ${T_TIMEOUT}
            LABELS "${T_LABELS};odbc"
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;RUDUZAV_TEST_ROUTE=odbc;RUDUZAV_SOURCE_DIR=${PROJECT_SOURCE_DIR};RUDUZAV_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data")
    endif()
endfunction()
