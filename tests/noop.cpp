// A program that does nothing, built and linked like joinpath: what the C
// runtime's own start-up and exit do, for comparison with joinpath's.
int main() {}
