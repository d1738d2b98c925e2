# cmake -DOBJDUMP=<objdump> -DPROGRAMS=<a;b;…> -P CheckImports.cmake
# Fails unless every program imports only DLLs that come with Windows itself: the C and C++
# runtimes and winpthreads are linked in statically, so a program runs from its folder alone.
cmake_minimum_required(VERSION 3.25)
# ole32 is COM, through which the PNG reader reaches the Windows Imaging Component.
set(windows_dlls kernel32 user32 gdi32 comdlg32 opengl32 glu32 dsound msvcrt ole32)
foreach(program IN LISTS PROGRAMS)
    execute_process(COMMAND ${OBJDUMP} -p ${program} OUTPUT_VARIABLE headers RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "cannot read ${program}")
    endif()
    string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
    if(NOT imports)
        message(FATAL_ERROR "${program} imports nothing: not a Windows program?")
    endif()
    foreach(import IN LISTS imports)
        string(REGEX REPLACE "DLL Name: (.+)\\.[dD][lL][lL]" "\\1" dll "${import}")
        string(TOLOWER "${dll}" dll)
        if(NOT dll IN_LIST windows_dlls)
            message(FATAL_ERROR "${program} needs ${dll}.dll, which Windows does not have")
        endif()
    endforeach()
endforeach()
