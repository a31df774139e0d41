/* The Linux program fixture of the update tests (tiny-linux-x86_64), built with
   gcc -Os -s -static -nostdlib -fno-asynchronous-unwind-tables -Wl,--entry=start -Wl,--build-id=none
       tiny-linux-x86_64.c -o tiny-linux-x86_64 */
void start(void)
{
    __asm__ volatile("mov $60, %eax\n xor %edi, %edi\n syscall");
}
