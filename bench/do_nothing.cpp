// Does nothing, statically linked: the floor of starting a program on this machine.
int main() { return 0; }
