//NxA

Root
{
	Scene
	{
		Object = "Other"
		{
		}
	}
}
