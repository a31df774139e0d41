/* The Windows program fixture of the update tests (tiny-win64.exe), built with
   x86_64-w64-mingw32-gcc -Os -s -nostdlib -Wl,--entry=start -Wl,--subsystem,windows tiny-win64.c -o tiny-win64.exe */
int start(void)
{
    return 0;
}
